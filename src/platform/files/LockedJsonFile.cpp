#include "platform/files/LockedJsonFile.h"

#include <cstdio>
#include <filesystem>

#include "platform/files/FileLock.h"
#include "platform/files/FileSystem.h"
#include "platform/json/BoundedJson.h"

namespace zorvan::platform {

LockedJsonFile::LockedJsonFile(std::string path, std::size_t maxBytes, std::chrono::milliseconds lockWait)
    : path_(std::move(path)), maxBytes_(maxBytes), lockWait_(lockWait) {}

Value LockedJsonFile::load(std::string* error) const {
  std::string problem;
  auto text = readRegularFile(path_, maxBytes_, &problem);
  if (!text) {
    if (problem.empty()) return Value::object();  // no file yet
  } else if (auto parsed = parseJson(*text, nullptr, maxBytes_); parsed && parsed->is_object()) {
    return std::move(*parsed);
  } else {
    problem = path_ + " is not a JSON object";
  }
  // Kept aside for a look, and out of the way of the next write.
  std::rename(path_.c_str(), (path_ + ".unreadable").c_str());
  if (error) *error = problem + "; it was set aside and read as empty";
  return Value::object();
}

LockedJsonFile::Outcome LockedJsonFile::update(const std::function<bool(Value& content)>& change, std::string* error) {
  const std::string folder = std::filesystem::path(path_).parent_path().string();
  if (!folder.empty() && !createPrivateDirectories(folder)) {
    if (error) *error = "cannot create " + folder;
    return Outcome::failed;
  }
  bool held = false;
  auto lock = FileLock::acquire(path_ + ".lock", lockWait_, &held, error);
  if (!lock) return held ? Outcome::lockHeld : Outcome::failed;
  Value content = load(error);
  if (!change(content)) return Outcome::unchanged;
  std::string text;
  try {
    text = content.dump();
  } catch (const Value::exception& e) {
    if (error) *error = std::string("the content cannot be written as JSON: ") + e.what();
    return Outcome::failed;
  }
  if (text.size() > maxBytes_) {
    if (error) *error = path_ + " would be larger than " + std::to_string(maxBytes_) + " bytes";
    return Outcome::failed;
  }
  return replaceFileAtomically(path_, text, error) ? Outcome::written : Outcome::failed;
}

std::optional<Value> LockedJsonFile::read(std::string* error) {
  std::optional<Value> result;
  const auto outcome = update(
      [&](Value& content) {
        result = content;
        return false;
      },
      error);
  if (outcome == Outcome::lockHeld || outcome == Outcome::failed) return std::nullopt;
  return result;
}

}  // namespace zorvan::platform
