#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvan::platform {

// A price for display, as the locale writes an amount of its currency ("0,99 €" for "de_DE",
// "$0.99" for "en_US"); a currency keyword in the identifier wins ("de_DE@currency=USD").
// The amount is read from its decimal text, so no binary rounding creeps in; none when the text
// is no plain decimal or the locale cannot format it.
std::optional<std::string> formatCurrency(std::string_view decimalText, const std::string& localeIdentifier);

// The ISO code of the locale's currency ("EUR"), or an empty text when it has none.
std::string currencyCode(const std::string& localeIdentifier);

// The decimal text in its shortest form: no leading zeros, no trailing fraction zeros, no lone
// point ("01.50" gives "1.5", "2.00" gives "2").
std::string canonicalDecimal(std::string_view decimalText);

}  // namespace zorvan::platform
