// Any bytes as a kept crash report and as a kept error report, the way the next launch reads the
// report folder; what reads is dumped as the uploader sends it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/crash/CrashReportFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"crash-1-1.crash", "error-1-1.error"}) {
    if (auto report = zorvan::platform::readKeptReport(name, text)) {
      if (!report->is_object()) __builtin_trap();
      (void)report->dump(-1, ' ', false, zorvan::Value::error_handler_t::replace);
    }
  }
  return 0;
}
