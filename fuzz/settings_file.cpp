// Any bytes as the settings file named by ZORVAN_SETTINGS.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/settings/ServiceAddresses.h"
#include "support/DiscardLogSink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan;
  // Runs once per process. The process id in the name keeps fuzzers running in parallel from
  // overwriting each other's file.
  static const std::string path = [] {
    platform::setLogSink(std::make_shared<fuzzing::DiscardLogSink>());
    std::string file = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/zorvan-fuzz-settings-" +
                       std::to_string(::getpid()) + ".json";
    setenv("ZORVAN_SETTINGS", file.c_str(), 1);
    // A function given to atexit can't capture, so it takes the path back from the environment.
    std::atexit([] { std::remove(std::getenv("ZORVAN_SETTINGS")); });
    return file;
  }();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // addresses are read. Truncation keeps a longer earlier input from leaving its tail.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  setServiceAddresses(std::nullopt);
  const auto addresses = serviceAddresses();
  (void)ServiceAddresses::fromJson(Value{{"accountProd", addresses.accountProd}});
  return 0;
}
