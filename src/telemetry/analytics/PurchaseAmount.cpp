/*
 * Reads amount and currency from loosely typed event values, answering none for a wrong type
 * instead of throwing.
 */
#include "telemetry/analytics/PurchaseAmount.h"

#include <charconv>

namespace zorvan {

std::optional<double> purchaseRevenue(const Value& values) {
  if (!values.is_object()) return std::nullopt;
  auto it = values.find("af_revenue");
  if (it == values.end()) return std::nullopt;
  if (it->is_number()) return it->get<double>();
  if (!it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the text: "4,99" stops at the comma and gives none, as an empty text
  // does.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string> purchaseCurrency(const Value& values) {
  if (!values.is_object()) return std::nullopt;
  auto it = values.find("af_currency");
  if (it == values.end() || !it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  const auto first = text.find_first_not_of(" \t");
  // Blanks alone give an empty text, not none, so a caller's value_or() doesn't step in.
  if (first == std::string::npos) return std::string();
  // For " USD " first is 1 and the last non-blank is 3, so 3 characters are kept.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace zorvan
