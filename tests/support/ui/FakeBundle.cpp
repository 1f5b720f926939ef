/*
 * Serves texts from a map in memory and files from one folder, which is given to the constructor
 * or taken from the environment. useStringTable() fills the map from that folder; lookups that
 * find nothing answer the key itself or none.
 */
#include "support/ui/FakeBundle.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zorvan::testing {

FakeBundle::FakeBundle() {
  if (const char* dir = std::getenv("ZORVAN_RESOURCE_BUNDLE")) directory_ = dir;
}

bool FakeBundle::useStringTable(const std::string& language) {
  std::ifstream in(std::filesystem::path(directory_) / (language + ".lproj") / "Localizable.json");
  if (!in) return false;
  // Parsing is told not to throw, so broken JSON gives a value that fails the object check below.
  // The old texts are cleared only after that check, so a failed load keeps them.
  const Value table = Value::parse(in, nullptr, false);
  if (!table.is_object()) return false;
  strings.clear();
  for (const auto& [key, text] : table.items()) {
    if (text.is_string()) strings[key] = text.get<std::string>();
  }
  return true;
}

std::string FakeBundle::string(const std::string& key) {
  auto found = strings.find(key);
  return found == strings.end() ? key : found->second;
}

std::optional<std::string> FakeBundle::path(const std::optional<std::string>& resource,
                                            const std::optional<std::string>& type) {
  if (!resource || directory_.empty()) return std::nullopt;
  std::string file = *resource;
  // "logo" with type "png" becomes "logo.png"; without a type the name is used as it is.
  if (type && !type->empty()) file += "." + *type;
  const auto full = std::filesystem::path(directory_) / file;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
  return full.string();
}

}  // namespace zorvan::testing
