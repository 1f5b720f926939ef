#pragma once

#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

// The amount of a commerce event's values ("af_revenue"): a text that is a decimal number as a
// whole (no blank before or after it), or a number; none when absent or of another form.
std::optional<double> purchaseRevenue(const Value& values);

// Its currency ("af_currency"): the text without the blanks (spaces, tabs) around it; none when
// absent or not a text.
std::optional<std::string> purchaseCurrency(const Value& values);

}  // namespace zorvan
