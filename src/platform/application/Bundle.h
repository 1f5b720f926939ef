#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zorvan::platform {

// A directory of resources: files at its top and in one folder per language ("ru.lproj"),
// and string tables ("<language>.lproj/<table>.json", a JSON object from key to text).
// A missing directory or table is logged once; lookups then answer no path and the key itself.
class Bundle {
 public:
  explicit Bundle(std::string path);

  const std::string& bundlePath() const { return path_; }
  bool exists() const;

  // The path of resource "<name>.<type>" (or "<name>" when there is no type); with no name,
  // the first resource of the type by file name. Names that would leave the bundle give none.
  std::optional<std::string> pathForResource(const std::optional<std::string>& name,
                                             const std::optional<std::string>& type) const;

  // The text of the key in the string table of the current language; the key itself when the
  // table has none.
  std::string localizedString(const std::string& key, const std::string& table = "Localizable") const;

  // The language whose tables are read: "ru" for Russian, otherwise "en".
  static std::string tableLanguage();

 private:
  using Table = std::map<std::string, std::string>;
  const Table* tableLocked(const std::string& language, const std::string& table) const;
  bool checkExistsLocked() const;

  const std::string path_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::optional<Table>> tables_;  // "<language>/<table>"; none: missing
  mutable std::optional<bool> present_;  // checked once, on first use
};

}  // namespace zorvan::platform
