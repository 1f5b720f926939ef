/*
 * Finds resource files and translated texts in one directory. Both lookups first pass
 * checkExistsLocked, then look in the bundle's top folder and the language folder, or in a string
 * table that tableLocked loads on demand. The mutex guards the two caches, the presence flag and
 * the table map, and functions ending in Locked expect the caller to hold it. Absent tables are
 * cached too, so a failed load is neither repeated nor logged again.
 */
#include "platform/application/Bundle.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include <zorvan/Value.h>

#include "platform/device/Locale.h"
#include "platform/files/FileSystem.h"
#include "platform/json/BoundedJson.h"
#include "platform/log/LogSink.h"

namespace zorvan::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxTableBytes = 4 * 1024 * 1024;

void logError(const std::string& text) { logSink()->write(LogLevel::error, "Zorvan error: " + text); }

// A single path component: no separators, not "." or "..".
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool isFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

Bundle::Bundle(std::string path) : path_(std::move(path)) {}

bool Bundle::exists() const {
  std::error_code ec;
  return fs::is_directory(path_, ec);
}

std::string Bundle::tableLanguage() {
  // Only the exact code "ru" selects Russian; an unknown language reads the English tables.
  auto language = currentLanguageCode();
  return language && *language == "ru" ? "ru" : "en";
}

bool Bundle::checkExistsLocked() const {
  // The answer is kept for the life of the object, so a directory created after the first lookup
  // is not noticed.
  if (!present_) {
    present_ = exists();
    if (!*present_) logError("bundle " + path_ + " is missing; its texts answer their keys and it has no resources");
  }
  return *present_;
}

std::optional<std::string> Bundle::pathForResource(const std::optional<std::string>& name,
                                                   const std::optional<std::string>& type) const {
  {
    // The lock covers just the cached flag; the file search below uses no shared mutable state and
    // runs without it.
    std::lock_guard lock(mutex_);
    if (!checkExistsLocked()) return std::nullopt;
  }
  std::string extension = type.value_or("");
  // Types "png" and ".png" mean the same, so "icon" with either one looks for "icon.png".
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  if (!extension.empty() && !isPlainName(extension)) return std::nullopt;
  const std::vector<fs::path> folders = {fs::path(path_), fs::path(path_) / (tableLanguage() + ".lproj")};

  if (name && !name->empty()) {
    const std::string file = extension.empty() ? *name : *name + "." + extension;
    if (!isPlainName(file)) return std::nullopt;
    // The top folder comes first, so a file there hides one of the same name in the language
    // folder.
    for (const auto& folder : folders) {
      if (isFile(folder / file)) return (folder / file).string();
    }
    return std::nullopt;
  }
  if (extension.empty()) return std::nullopt;
  for (const auto& folder : folders) {
    std::error_code ec;
    std::vector<std::string> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == "." + extension && isFile(it->path())) matches.push_back(it->path().string());
    }
    // Directory order is unspecified, so the smallest path is taken to give a stable answer.
    if (!matches.empty()) return *std::min_element(matches.begin(), matches.end());
  }
  return std::nullopt;
}

const Bundle::Table* Bundle::tableLocked(const std::string& language, const std::string& table) const {
  const std::string id = language + "/" + table;
  // The pointer handed out stays valid as the cache grows, because map entries do not move and
  // none are removed here.
  if (auto it = tables_.find(id); it != tables_.end()) return it->second ? &*it->second : nullptr;

  std::optional<Table> loaded;
  const std::string file = path_ + "/" + language + ".lproj/" + table + ".json";
  std::string problem;
  if (!isPlainName(table)) {
    problem = "string table name \"" + table + "\" is not a plain name";
  } else if (auto bytes = readRegularFile(file, kMaxTableBytes, &problem)) {
    auto json = parseJson(*bytes, nullptr, kMaxTableBytes);
    if (json && json->is_object()) {
      loaded.emplace();
      for (const auto& [key, text] : json->items()) {
        // Entries that are not text are skipped, so looking them up gives back the key.
        if (text.is_string()) loaded->emplace(key, text.get<std::string>());
      }
    } else {
      problem = file + " is not a JSON object";
    }
  } else if (problem.empty()) {
    problem = file + " does not exist";
  }
  if (!loaded) logError("string table " + id + " is unavailable (" + problem + "); its texts answer their keys");
  auto [it, inserted] = tables_.emplace(id, std::move(loaded));
  return it->second ? &*it->second : nullptr;
}

std::string Bundle::localizedString(const std::string& key, const std::string& table) const {
  const std::string language = tableLanguage();
  // The lock is held through the table load, so two threads cannot read the same table at once.
  std::lock_guard lock(mutex_);
  if (!checkExistsLocked()) return key;
  const Table* strings = tableLocked(language, table);
  if (!strings) return key;
  auto it = strings->find(key);
  return it == strings->end() ? key : it->second;
}

}  // namespace zorvan::platform
