#pragma once

#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan::platform {

// The report that the fatal-signal handler writes, read back at the next launch: "key: value"
// lines from "zorvan-crash-report 1" to "end". Answers the report as the ingestion service takes
// it, or none when the text is no whole report.
std::optional<Value> parseCrashReport(const std::string& text);

// "SIGSEGV" for 11 and so on; "signal <n>" for others.
std::string signalName(int signal);

}  // namespace zorvan::platform
