/*
 * Turns events, exceptions and errors into Sentry payloads and passes them to one client, created
 * by whichever method needs it first. A report copies its arguments on the caller's thread, and
 * the lambda given to captureEvent() builds the payload from those copies later.
 * didFinishLaunching() starts the client with the configured DSN, while setAccountData() and
 * logout() set and clear the player on it. mutex_ guards the client pointer, the licence flag and
 * the recorded options; the device entries have their own once-flag.
 */
#include "telemetry/crash/ZorvanSentry.h"

#include <zorvan/ZorvanVersion.h>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "platform/application/Application.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/TimeZone.h"
#include "platform/json/BoundedJson.h"

namespace zorvan {
namespace {

constexpr const char* kOutboxFolder = "/sentry";

// Turns a mangled type name into a readable one, as "St13runtime_error" into "std::runtime_error".
// A name that cannot be demangled comes back unchanged.
std::string demangled(const char* name) {
  int status = 0;
  char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string text = status == 0 && readable ? readable : name;
  // The demangler allocates its result with malloc, so it must go back through free, and only
  // after `text` has copied it. Freeing the null of a failed call does nothing.
  std::free(readable);
  return text;
}

// The exception as Sentry shows it: its type and its message.
Value exceptionEntry(std::exception_ptr exception) {
  Value entry{{"mechanism", {{"type", "exception"}, {"handled", true}}}};
  try {
    // An exception pointer does not show its type or message, so the exception is thrown again and
    // caught right here.
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    // Through the reference, typeid gives the thrown class and not std::exception, because
    // std::exception is polymorphic.
    entry["type"] = demangled(typeid(e).name());
    entry["value"] = e.what();
  } catch (...) {
    // The ABI names the current type only inside a handler, and answers null for an exception that
    // did not come from C++.
    const std::type_info* type = abi::__cxa_current_exception_type();
    entry["type"] = type ? demangled(type->name()) : "unknown exception";
    entry["value"] = "an exception that is no std::exception";
  }
  return entry;
}

// Values from the game or a server go into an event only when they fit the nesting limit below the
// event's own levels: copied, masked and written without any deeper recursion than that.
constexpr int kValueDepth = platform::kMaxNestingDepth - 2;
// Takes the place of the whole value, not just of the part that is too deep.
constexpr const char* kTooDeep = "a value nested too deeply to report";

}  // namespace

// Check and creation share one lock, so two threads that come first together still get the same
// client. Callers must not hold mutex_, which is not recursive.
std::shared_ptr<platform::SentryClient> ZorvanSentry::client() {
  std::lock_guard lock(mutex_);
  if (!client_) {
    client_ = std::make_shared<platform::SentryClient>(platform::Application::current()->dataDirectory() + kOutboxFolder,
                                                       kZorvanSdkVersion);
  }
  return client_;
}

// Needs no mutex_: call_once makes latecomers wait until base_ is set, and base_ is not changed
// afterwards. If reading the device throws, the flag stays open and the next call tries again.
std::shared_ptr<const Value> ZorvanSentry::baseExtra() {
  // The device does not change while the game runs; read it once, off the hot path of every event.
  std::call_once(baseOnce_, [&] {
    auto device = platform::deviceFacts();
    base_ = std::make_shared<const Value>(Value{{"os_name", device->systemName()},
                                                {"os_version", device->systemVersion()},
                                                {"device_name", device->name()},
                                                {"device_model", device->model()},
                                                {"sdk_version", kZorvanSdkVersion},
                                                {"local_timezone", platform::currentTimeZoneIdentifier()}});
  });
  return base_;
}

void ZorvanSentry::didFinishLaunching(bool eulaAccepted) {
  {
    // The flag is kept even when the missing DSN below ends the start.
    std::lock_guard lock(mutex_);
    eulaAccepted_ = eulaAccepted;
  }
  auto dsn = config_->getString("ZorvanDsnSentry");
  if (!dsn) {
    logger_->verboseError("ZorvanDsnSentry is nil", std::nullopt);
    return;
  }
  platform::SentryOptions options;
  options.dsn = *dsn;
  options.enableAppHangTracking = false;
  options.enabled = true;
  options.debug = config_->getBool("ZorvanDevMode", true);
  options.enableAutoSessionTracking = false;
  options.enableCrashHandler = false;
  options.enablePersistingTracesWhenCrashing = false;
  options.enableNetworkBreadcrumbs = false;
  options.enableNetworkTracking = false;
  {
    // Recorded before the start is tried, so startedOptions() answers these options even if the
    // start fails. The lock ends with this block because client() takes it again.
    std::lock_guard lock(mutex_);
    options_ = options;
  }
  // The result is dropped; the call fills the cache now so that the first event need not read the
  // device.
  baseExtra();
  if (auto failure = client()->start(options)) logger_->verboseError(*failure, std::nullopt);
}

// Each report only captures its arguments here; the event is built on the client's thread, where
// the client also leaves every secret out of it.
void ZorvanSentry::trackEvent(const std::string& name, const std::optional<Value>& values) {
  std::optional<Value> taken;
  // Only an object is taken over; a list, number or text leaves `taken` empty and the event
  // carries the base entries alone. An object that is too deep becomes the kTooDeep text.
  if (values && values->is_object()) taken = platform::withinNestingLimit(*values, kValueDepth) ? *values : Value(kTooDeep);
  client()->captureEvent([base = baseExtra(), name, values = std::move(taken)] {
    // The base entries are shared and const, so each event adds to its own copy.
    Value extra = *base;
    if (values && values->is_object()) {
      for (const auto& [key, value] : values->items()) {
        if (!extra.contains(key)) extra[key] = value;  // the six base entries win
      }
    } else if (values) {
      // Reached only by the kTooDeep text, the one value that is no object here.
      extra["values"] = *values;
    }
    return Value{{"logentry", {{"formatted", name}}}, {"extra", std::move(extra)}};
  });
}

void ZorvanSentry::trackException(std::exception_ptr exception) {
  // Rethrowing an empty pointer is undefined, so it must not reach exceptionEntry(). A captured
  // pointer keeps the exception alive until the event is built.
  if (!exception) return;
  client()->captureEvent([exception] {
    return Value{{"level", "error"}, {"exception", {{"values", Value::array({exceptionEntry(exception)})}}}};
  });
}

void ZorvanSentry::trackError(const std::optional<Error>& error) {
  if (!error) return;
  Value userInfo = platform::withinNestingLimit(error->userInfo(), kValueDepth) ? error->userInfo() : Value(kTooDeep);
  client()->captureEvent([domain = error->domain(), code = error->code(), description = error->localizedDescription(),
                          userInfo = std::move(userInfo)] {
    // The domain stands as the type; a description "Timeout" with code 7 reads "Timeout (Code:
    // 7)".
    Value entry{{"type", domain},
                {"value", description + " (Code: " + std::to_string(code) + ")"},
                {"mechanism", {{"type", "error"}, {"handled", true}}}};
    return Value{{"level", "error"}, {"exception", {{"values", Value::array({entry})}}}, {"extra", {{"user_info", userInfo}}}};
  });
}

void ZorvanSentry::setAccountData(const std::optional<ZorvanAccountData>& account) {
  // No account leaves the current user in place; logout() is what clears it.
  if (!account) return;
  Value user{{"id", std::to_string(account->userGameId())}};
  if (account->displayName() && !account->displayName()->empty()) user["username"] = *account->displayName();
  client()->setUser(std::move(user));
}

void ZorvanSentry::logout() { client()->setUser(std::nullopt); }

bool ZorvanSentry::eulaAccepted() const {
  std::lock_guard lock(mutex_);
  return eulaAccepted_;
}

std::optional<platform::SentryOptions> ZorvanSentry::startedOptions() const {
  std::lock_guard lock(mutex_);
  return options_;
}

// Creates the client if nothing has used it yet.
bool ZorvanSentry::waitForDelivery(std::chrono::milliseconds timeout) { return client()->waitIdle(timeout); }

}  // namespace zorvan
