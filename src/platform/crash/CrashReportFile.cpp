/*
 * Turns kept report files back into JSON values for upload. readKeptReport checks the size and
 * picks a reader by the file name's suffix: recorded errors are parsed as JSON and checked for
 * their required fields, while crash reports go line by line through parseCrashReport. Anything
 * incomplete yields no value, with a reason for the caller who asked for one. No state is kept
 * between calls.
 */
#include "platform/crash/CrashReportFile.h"

#include <signal.h>

#include <charconv>
#include <sstream>

#include "platform/json/BoundedJson.h"

namespace zorvan::platform {
namespace {

constexpr const char* kFirstLine = "zorvan-crash-report 1";

// Accepts the text only if all of it is one number: "12" gives 12, while "12x", an empty text or a
// value too large for T gives none.
template <class T>
std::optional<T> number(const std::string& text, int base = 10) {
  T value{};
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars does not accept a "0x" prefix, so it is skipped first.
  if (base == 16 && text.rfind("0x", 0) == 0) begin += 2;
  auto [rest, error] = std::from_chars(begin, end, value, base);
  if (error != std::errc() || rest != end || begin == end) return std::nullopt;
  return value;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Lets a caller report the reason and return in one statement; problem may be null.
std::optional<Value> refuse(std::string* problem, std::string reason) {
  if (problem) *problem = std::move(reason);
  return std::nullopt;
}

// What recordError keeps: the error itself and the context of the moment.
std::optional<Value> readErrorReport(const std::string& text, std::string* problem) {
  JsonError error;
  auto report = parseJson(text, &error, kMaxKeptReportBytes);
  if (!report) return refuse(problem, error.message());
  if (!report->is_object()) return refuse(problem, "the report is no JSON object");
  auto kind = report->find("kind");
  if (kind == report->end() || *kind != "error") return refuse(problem, "the report is no error report");
  auto recorded = report->find("error");
  if (recorded == report->end() || !recorded->is_object()) return refuse(problem, "the report has no error");
  const auto field = [&](const char* name) { return recorded->find(name); };
  // Each field's presence is tested before its type, because the iterator of a missing field must
  // not be dereferenced.
  if (field("domain") == recorded->end() || !field("domain")->is_string() || field("code") == recorded->end() ||
      !field("code")->is_number_integer() || field("description") == recorded->end() ||
      !field("description")->is_string()) {
    return refuse(problem, "the report's error lacks its domain, code or description");
  }
  return report;
}

}  // namespace

std::optional<Value> readKeptReport(std::string_view fileName, const std::string& text, std::string* problem) {
  if (text.size() > kMaxKeptReportBytes) return refuse(problem, "the report is larger than allowed");
  if (endsWith(fileName, ".error")) return readErrorReport(text, problem);
  if (!endsWith(fileName, ".crash")) return refuse(problem, "no report's name");
  auto report = parseCrashReport(text);
  if (!report) return refuse(problem, "the crash report is not whole");
  return report;
}

std::string signalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal " + std::to_string(signal);
  }
}

std::optional<Value> parseCrashReport(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  // Anything but an exact match is refused, so a change of the handler's first line needs the same
  // change in kFirstLine.
  if (!std::getline(in, line) || line != kFirstLine) return std::nullopt;
  Value report{{"kind", "crash"}, {"frames", Value::array()}, {"log", Value::array()},
               {"custom_values", Value::object()}};
  bool ended = false;
  while (std::getline(in, line)) {
    if (line == "end") {
      ended = true;
      break;
    }
    // Splits at the first ": " only, so a value may contain another: "log: a: b" gives the key
    // "log" and the value "a: b".
    const auto colon = line.find(": ");
    if (colon == std::string::npos) return std::nullopt;
    const std::string key = line.substr(0, colon);
    const std::string value = line.substr(colon + 2);
    if (key == "version") {
      report["sdk_version"] = value;
    } else if (key == "time") {
      // An unreadable time or code becomes 0 and the report is kept, whereas an unreadable signal
      // number refuses the whole report.
      report["time"] = number<std::int64_t>(value).value_or(0);
    } else if (key == "signal") {
      auto signal = number<int>(value);
      if (!signal) return std::nullopt;
      report["signal"] = *signal;
      report["signal_name"] = signalName(*signal);
    } else if (key == "code") {
      report["code"] = number<int>(value).value_or(0);
    } else if (key == "fault_address") {
      report["fault_address"] = value;
    } else if (key == "frame") {
      // "<address> <load address> <module path>"; the path may hold blanks.
      const auto first = value.find(' ');
      // For "0x10 0x0 /a b" the blanks are at 4 and 8, and the rest, "/a b", is the module.
      const auto second = first == std::string::npos ? first : value.find(' ', first + 1);
      if (second == std::string::npos) return std::nullopt;
      report["frames"].push_back(Value{{"address", value.substr(0, first)},
                                       {"load_address", value.substr(first + 1, second - first - 1)},
                                       {"module", value.substr(second + 1)}});
    } else if (key == "log") {
      report["log"].push_back(value);
    } else if (key == "custom") {
      // The handler's side turns tabs in keys and values into blanks, so the first tab is the
      // separator.
      const auto tab = value.find('\t');
      if (tab == std::string::npos) return std::nullopt;
      report["custom_values"][value.substr(0, tab)] = value.substr(tab + 1);
    } else if (key == "user_id") {
      // A line with an unknown key is passed over without an error, as long as it has the "key:
      // value" form.
      report["user_id"] = value;
    }
  }
  // Without "end" the writing was cut short, and without a signal the report does not say what
  // happened.
  if (!ended || !report.contains("signal")) return std::nullopt;
  return report;
}

}  // namespace zorvan::platform
