#include "platform/device/TimeZone.h"

#include <unicode/ucal.h>
#include <unicode/ustring.h>

namespace zorvan::platform {

std::string currentTimeZoneIdentifier() {
  UErrorCode status = U_ZERO_ERROR;
  UChar zone[128];
  int32_t length = ucal_getDefaultTimeZone(zone, 128, &status);
  if (U_FAILURE(status) || length <= 0 || length >= 128) return "Etc/Unknown";
  char utf8[256];
  int32_t utf8Length = 0;
  u_strToUTF8(utf8, sizeof utf8, &utf8Length, zone, length, &status);
  if (U_FAILURE(status) || utf8Length <= 0 || utf8Length >= static_cast<int32_t>(sizeof utf8)) return "Etc/Unknown";
  return std::string(utf8, static_cast<std::size_t>(utf8Length));
}

}  // namespace zorvan::platform
