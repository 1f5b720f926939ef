/*
 * Reads the device's model, system version and vendor identifier from uname and small system
 * files, once in the background for each object. The constructor starts that reading, and the
 * public getters go through facts(), which waits for it for a limited time and then reads on the
 * calling thread. The identifier is computed from the machine id and the bundle identifier and
 * stored nowhere, so the same two inputs give the same text in every run.
 */
#include "platform/device/SystemDeviceFacts.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <sstream>

#include "platform/files/FileSystem.h"
#include "platform/runtime/PublishedOnce.h"
#include "platform/text/HexDigits.h"

namespace zorvan::platform {

namespace {
// Separates our derivation from any other keyed with the same machine id.
constexpr std::string_view kContext = "zorvan.identifierForVendor:";
// How long a question waits for the reading thread before it reads the files itself.
constexpr std::chrono::seconds kReadingWait{2};

// The system's small text files: links followed (os-release is one on most systems), anything
// but a regular file of at most 64 KiB refused without waiting.
constexpr std::size_t kMaxSystemFileBytes = 64 * 1024;

std::optional<std::string> readSystemFile(const SystemDeviceFacts::Sources& sources, const std::string& path) {
  // A reader given in the sources replaces the file system entirely, including the size and file
  // type limits below.
  if (sources.readFile) return sources.readFile(path);
  return readRegularFile(path, kMaxSystemFileBytes, nullptr, Links::follow);
}

std::optional<std::string> firstLine(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  // Without a newline find() gives npos and the whole text is taken.
  return text->substr(0, text->find('\n'));
}

std::string osReleaseVersion(const std::optional<std::string>& text) {
  std::istringstream in(text.value_or(""));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VERSION_ID=", 0) != 0) continue;
    std::string value = line.substr(11);
    // Only a matching pair of quotes is stripped, so "22.04" in quotes gives 22.04. The size test
    // keeps a lone quote from being taken as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return "";
}
}  // namespace

// The facts once read, published once: later questions read them without a lock.
class SystemDeviceFacts::Loading : public PublishedOnce<Facts> {};

SystemDeviceFacts::SystemDeviceFacts(Sources sources)
    : sources_(std::move(sources)), loading_(std::make_shared<Loading>()) {
  // The task holds its own copy of the sources and calls a static function, so it does not depend
  // on this object outliving it.
  Loading::makeInBackground(loading_, "zorvan.device", [sources = sources_] { return read(sources); });
}

SystemDeviceFacts::~SystemDeviceFacts() = default;

SystemDeviceFacts::Facts SystemDeviceFacts::read(const Sources& sources) {
  Facts facts;
  utsname names{};
  const bool haveNames = uname(&names) == 0;
  facts.model = haveNames ? names.sysname : "Linux";
  facts.systemVersion = osReleaseVersion(readSystemFile(sources, sources.osReleaseFile));
  // An os-release file that is missing or has no version leaves the text empty, and the kernel's
  // release stands in.
  if (facts.systemVersion.empty() && haveNames) facts.systemVersion = names.release;
  // The order of the files matters: the first one that yields an identifier wins, and a missing or
  // malformed id moves on to the next.
  for (const auto& file : sources.machineIdFiles) {
    auto machineId = firstLine(readSystemFile(sources, file));
    if (!machineId) continue;
    facts.identifier = vendorIdentifier(*machineId, sources.bundleIdentifier);
    if (facts.identifier) break;
  }
  return facts;
}

const SystemDeviceFacts::Facts& SystemDeviceFacts::facts() const {
  return loading_->get(kReadingWait, [&] { return read(sources_); });
}

std::string SystemDeviceFacts::model() const { return facts().model; }

std::string SystemDeviceFacts::systemVersion() const { return facts().systemVersion; }

std::optional<std::string> SystemDeviceFacts::identifierForVendor() const { return facts().identifier; }

std::optional<std::string> SystemDeviceFacts::vendorIdentifier(std::string_view machineId,
                                                                std::string_view bundleIdentifier) {
  // The id must be exactly 32 hex digits, which make the 16 key bytes; a trailing space or
  // carriage return is enough to refuse it.
  if (bundleIdentifier.empty() || machineId.size() != 32) return std::nullopt;
  std::array<unsigned char, 16> key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    int high = hexDigitValue(machineId[2 * i]);
    int low = hexDigitValue(machineId[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key[i] = static_cast<unsigned char>(high << 4 | low);
  }
  if (std::all_of(key.begin(), key.end(), [](unsigned char b) { return b == 0; })) return std::nullopt;

  // The vendor is everything before the last dot: com.example.one and com.example.two both give
  // com.example and so share an identifier. A name without a dot is used whole.
  const auto dot = bundleIdentifier.rfind('.');
  const std::string_view vendor = dot == std::string_view::npos ? bundleIdentifier : bundleIdentifier.substr(0, dot);
  // Changing this text or the key changes the identifier on every device.
  std::string message(kContext);
  message.append(vendor);

  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // SHA-256 gives 32 bytes, of which the first 16 become the UUID.
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
            message.size(), digest.data(), &length) ||
      length < 16) {
    return std::nullopt;
  }
  // The low four bits are kept, so 0xb7 becomes 0x47 and the third group starts with 4.
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0f) | 0x40);  // version 4
  // The low six bits are kept, so 0xe5 becomes 0xa5; the fourth group starts with 8, 9, A or B.
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3f) | 0x80);  // RFC 4122 variant

  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits: 32 digits and 4
    // dashes, the 36 reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(upperHexDigit(digest[i] >> 4));
    text.push_back(upperHexDigit(digest[i]));
  }
  return text;
}

}  // namespace zorvan::platform
