#include <charconv>
#include <cmath>

#include "core/device/Device.h"
#include "platform/device/DeviceFacts.h"

namespace zorvan {

namespace {
// The version read as one decimal number; anything else ("17.4.1", "", "12 beta") counts as 0.
double versionNumber(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return 0;
  return value;
}

// One fraction digit, with a "." whatever the process's locale says.
std::string oneFractionDigit(double value) {
  char buffer[400];
  auto [stop, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  if (error != std::errc()) return "0.0";
  return std::string(buffer, stop);
}
}  // namespace

std::string deviceName() {
  auto facts = platform::deviceFacts();
  return facts->model() + " / " + oneFractionDigit(versionNumber(facts->systemVersion()));
}

std::string signUpDeviceName() { return deviceName(); }

}  // namespace zorvan
