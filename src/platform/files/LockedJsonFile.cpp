#include "platform/files/LockedJsonFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/files/FileLock.h"
#include "platform/files/FileSystem.h"
#include "platform/files/RegularFile.h"
#include "platform/json/BoundedJson.h"

namespace zorvan::platform {

LockedJsonFile::LockedJsonFile(std::string path, std::size_t maxBytes, std::chrono::milliseconds lockWait)
    : path_(std::move(path)), maxBytes_(maxBytes), lockWait_(lockWait) {}

namespace {

// Causes that pass (a process out of descriptors, a busy or failing device, an interruption): the
// file may well be fine, so the operation fails for now and is tried again later.
bool isPassing(int code) {
  return code == EMFILE || code == ENFILE || code == EIO || code == EINTR || code == ENOMEM || code == EAGAIN;
}

constexpr int kAsideNames = 100;

// Moves the file out of the way under the first free name of "<path>.unreadable",
// "<path>.unreadable-2", ...: an earlier copy set aside is never overwritten. The caller holds the
// lock, so no other process of ours names an aside copy meanwhile.
std::string setAside(const std::string& path) {
  for (int n = 1; n <= kAsideNames; ++n) {
    const std::string aside = path + ".unreadable" + (n == 1 ? "" : "-" + std::to_string(n));
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0) continue;
    if (errno != ENOENT) break;
    if (std::rename(path.c_str(), aside.c_str()) == 0) return "it was set aside as " + aside + " and read as empty";
    break;
  }
  return "it could not be set aside and is read as empty";
}

}  // namespace

std::optional<Value> LockedJsonFile::load(std::string* error) const {
  std::string problem;
  int code = 0;
  auto file = RegularFile::open(path_, maxBytes_, &problem, Links::refuse, &code);
  if (!file) {
    if (code == ENOENT) return Value::object();  // no file yet
    if (isPassing(code)) {
      if (error) *error = problem + "; tried again later";
      return std::nullopt;
    }
  } else {
    // One byte more than allowed tells a file that grew since it was opened.
    auto text = file->read(maxBytes_ + 1, &problem);
    if (!text) {
      // A read error of an open file says nothing about its content.
      if (error) *error = problem + "; tried again later";
      return std::nullopt;
    }
    if (text->size() <= maxBytes_) {
      if (auto parsed = parseJson(*text, nullptr, maxBytes_); parsed && parsed->is_object()) return std::move(*parsed);
      problem = path_ + " is not a JSON object";
    } else {
      problem = path_ + " is larger than " + std::to_string(maxBytes_) + " bytes";
    }
  }
  // Present and not ours: kept aside for a look, and out of the way of the next write.
  const std::string aside = setAside(path_);
  if (error) *error = problem + "; " + aside;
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
  auto content = load(error);
  if (!content) return Outcome::failed;
  if (!change(*content)) return Outcome::unchanged;
  std::string text;
  try {
    text = content->dump();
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
