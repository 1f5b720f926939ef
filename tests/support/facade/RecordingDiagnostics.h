/*
 * Replaces log capture, crash reporting and error reporting with classes that only write down that
 * they were called. None of them passes a call on to a base class or a real service, so the
 * timeline entry is the whole effect. The entries carry the names of the replaced classes, not of
 * the recorders, and tests have to match those names. All four types take a shared timeline that
 * must not be null.
 */
#pragma once

#include <memory>

#include "support/facade/Timeline.h"
#include "telemetry/crash/ZorvanCrashReportProtocol.h"
#include "telemetry/crash/ZorvanSentryProtocol.h"
#include "telemetry/logs/ZorvanLogCollector.h"
#include "telemetry/logs/ZorvanLogRedirector.h"

namespace zorvan::testing {

// Log capture that never touches the test's own standard streams: each call is written into the
// timeline as "diagnostics <class>.<operation>".
class RecordingLogRedirector : public ZorvanLogRedirector {
 public:
  explicit RecordingLogRedirector(std::shared_ptr<Timeline> timeline) : timeline_(std::move(timeline)) {}
  std::optional<Error> start(const std::string& fileName) override {
    timeline_->add("diagnostics ZorvanLogRedirector.start " + fileName);
    // No error is ever returned, so the caller goes on as if capture had started.
    return std::nullopt;
  }
  void stop() override { timeline_->add("diagnostics ZorvanLogRedirector.stop"); }

 private:
  std::shared_ptr<Timeline> timeline_;
};

// Like the redirector, it overrides both calls without reaching the base class, so starting it
// collects nothing and sendLogs sends nothing.
class RecordingLogCollector : public ZorvanLogCollector {
 public:
  explicit RecordingLogCollector(std::shared_ptr<Timeline> timeline) : timeline_(std::move(timeline)) {}
  std::optional<Error> start() override {
    timeline_->add("diagnostics ZorvanLogCollector.start");
    return std::nullopt;
  }
  void sendLogs() override { timeline_->add("diagnostics ZorvanLogCollector.sendLogs"); }

 private:
  std::shared_ptr<Timeline> timeline_;
};

// Crash reporting that installs no signal handler in the test's process.
class RecordingCrashReport : public ZorvanCrashReportProtocol {
 public:
  explicit RecordingCrashReport(std::shared_ptr<Timeline> timeline) : timeline_(std::move(timeline)) {}
  void didFinishLaunching() override { add("didFinishLaunching"); }
  void crashReportFatal() override { add("crashReportFatal"); }
  void crashLog(const std::string& key, const std::string& text) override { add("crashLog " + key + ": " + text); }
  // The format is not filled in: the raw format text comes first, followed by the dumped argument
  // list, so a test sees both exactly as they were passed.
  void crashLogv(const std::string& format, const std::vector<Value>& arguments) override {
    add("crashLogv " + format + " " + Value(arguments).dump());
  }
  void recordError(const Error& error) override { add("recordError " + std::to_string(error.code())); }

 private:
  // Puts the common prefix in front, so crashLog with key "a" and text "b" becomes "diagnostics
  // ZorvanCrashReport.crashLog a: b".
  void add(const std::string& call) { timeline_->add("diagnostics ZorvanCrashReport." + call); }
  std::shared_ptr<Timeline> timeline_;
};

// Error reporting that sends nothing.
class RecordingSentry : public ZorvanSentryProtocol {
 public:
  explicit RecordingSentry(std::shared_ptr<Timeline> timeline) : timeline_(std::move(timeline)) {}
  void didFinishLaunching(bool eulaAccepted) override { add(std::string("didFinishLaunching ") + (eulaAccepted ? "true" : "false")); }
  // The event's parameters are dropped, so two events with the same name leave equal entries.
  void trackEvent(const std::string& name, const std::optional<Value>&) override { add("trackEvent " + name); }
  void trackException(std::exception_ptr exception) override {
    // A null exception leaves no entry, and the same holds for a missing error or account below. A
    // test that counts entries therefore counts only calls that carried something.
    if (exception) add("trackException");
  }
  void trackError(const std::optional<Error>& error) override {
    if (error) add("trackError " + std::to_string(error->code()));
  }
  void setAccountData(const std::optional<ZorvanAccountData>& account) override {
    if (account) add("setAccountData " + std::to_string(account->userGameId()));
  }
  void logout() override { add("logout"); }

 private:
  void add(const std::string& call) { timeline_->add("diagnostics ZorvanSentry." + call); }
  std::shared_ptr<Timeline> timeline_;
};

}  // namespace zorvan::testing
