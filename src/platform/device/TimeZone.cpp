/*
 * Asks three sources in turn and passes over an answer that does not have the shape of a zone
 * name, so a malformed setting falls through to the next source.
 */
#include "platform/device/TimeZone.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/files/FileSystem.h"

namespace zorvan::platform {
namespace {

bool plausible(const std::string& zone) {
  if (zone.empty() || zone.size() > 64 || zone[0] == '/') return false;
  for (unsigned char c : zone) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
          c == '-' || c == '+'))
      return false;
  }
  return true;
}

}  // namespace

std::string currentTimeZoneIdentifier() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    // A leading colon is allowed in TZ and is no part of the name: ":Europe/Berlin" gives
    // "Europe/Berlin".
    std::string zone = tz[0] == ':' ? tz + 1 : tz;
    if (plausible(zone)) return zone;
  }
  char target[512] = {};
  // readlink() adds no terminator, so the string below is built from the returned length.
  const ssize_t n = readlink("/etc/localtime", target, sizeof target - 1);
  if (n > 0) {
    const std::string link(target, static_cast<std::size_t>(n));
    const std::string marker = "zoneinfo/";
    if (auto at = link.find(marker); at != std::string::npos && plausible(link.substr(at + marker.size()))) {
      return link.substr(at + marker.size());
    }
  }
  if (auto text = readRegularFile("/etc/timezone", 256)) {
    std::string zone = text->substr(0, text->find('\n'));
    if (plausible(zone)) return zone;
  }
  return "UTC";
}

}  // namespace zorvan::platform
