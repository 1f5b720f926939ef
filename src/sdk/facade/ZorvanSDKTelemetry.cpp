/*
 * Hands crash reports, log lines and tracked errors from the game to the crash, sentry and log
 * collector members of the facade instance. Apart from prepareThreadForCrashReports, a public call
 * passes its own name and a lambda to onFacade, and the lambda calls the instance method of the
 * same name.
 */
#include <zorvan/ZorvanSDK.h>

#include "platform/crash/AlternateSignalStack.h"
#include "sdk/facade/FacadeCall.h"

namespace zorvan {

void ZorvanSDK::crashReportFatal() {
  onFacade("crashReportFatal", [](ZorvanSDKInstance& facade) { facade.crashReportFatal(); });
}

void ZorvanSDK::crashLog(const std::string& key, const std::string& text) {
  // The lambda holds references to the caller's arguments, so it is valid only until this call
  // returns. Running it later would need captures by value.
  onFacade("crashLog", [&](ZorvanSDKInstance& facade) { facade.crashLog(key, text); });
}

void ZorvanSDK::crashLogv(const std::string& format, const std::vector<Value>& arguments) {
  onFacade("crashLogv", [&](ZorvanSDKInstance& facade) { facade.crashLogv(format, arguments); });
}

void ZorvanSDK::trackSentryWithError(const std::optional<Error>& error) {
  onFacade("trackSentryWithError", [&](ZorvanSDKInstance& facade) { facade.trackSentryWithError(error); });
}

void ZorvanSDK::trackSentryWithEvent(const std::string& name, const std::optional<Value>& values) {
  onFacade("trackSentryWithEvent", [&](ZorvanSDKInstance& facade) { facade.trackSentryWithEvent(name, values); });
}

// An exception_ptr shares ownership of the exception object, which therefore outlives the catch
// block that captured it.
void ZorvanSDK::trackSentryWithException(std::exception_ptr exception) {
  onFacade("trackSentryWithException", [&](ZorvanSDKInstance& facade) { facade.trackSentryWithException(exception); });
}

// Not through the facade: a game's thread may call it before anything else of the library exists.
bool ZorvanSDK::prepareThreadForCrashReports() { return platform::useAlternateSignalStack(); }

void ZorvanSDK::sendLogs() {
  onFacade("sendLogs", [](ZorvanSDKInstance& facade) { facade.sendLogs(); });
}

void ZorvanSDKInstance::crashReportFatal() { crash_->crashReportFatal(); }

void ZorvanSDKInstance::crashLog(const std::string& key, const std::string& text) { crash_->crashLog(key, text); }

// The format and its arguments travel separately; no text is built at this level.
void ZorvanSDKInstance::crashLogv(const std::string& format, const std::vector<Value>& arguments) {
  crash_->crashLogv(format, arguments);
}

void ZorvanSDKInstance::trackSentryWithError(const std::optional<Error>& error) { sentry_->trackError(error); }

void ZorvanSDKInstance::trackSentryWithEvent(const std::string& name, const std::optional<Value>& values) {
  sentry_->trackEvent(name, values);
}

void ZorvanSDKInstance::trackSentryWithException(std::exception_ptr exception) { sentry_->trackException(exception); }

void ZorvanSDKInstance::sendLogs() { logCollector_->sendLogs(); }

}  // namespace zorvan
