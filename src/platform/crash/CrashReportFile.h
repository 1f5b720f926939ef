#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <zorvan/Value.h>

namespace zorvan::platform {

// The report that the fatal-signal handler writes, read back at the next launch: "key: value"
// lines from "zorvan-crash-report 1" to "end". Answers the report as the ingestion service takes
// it, or none when the text is no whole report.
std::optional<Value> parseCrashReport(const std::string& text);

// The largest kept report that is read at all.
inline constexpr std::size_t kMaxKeptReportBytes = 512 * 1024;

// A kept report by its file name, as the ingestion service takes it: a crash report ("*.crash",
// above) or a recorded error ("*.error": one JSON object of kind "error" with its error's domain,
// code and description, read within kMaxKeptReportBytes and the one nesting limit). None, with
// the reason in *problem, for any other name or a text that is no whole report of its kind.
std::optional<Value> readKeptReport(std::string_view fileName, const std::string& text, std::string* problem = nullptr);

// "SIGSEGV" for 11 and so on; "signal <n>" for others.
std::string signalName(int signal);

}  // namespace zorvan::platform
