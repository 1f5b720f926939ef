/*
 * Gives tests doubles for the Firebase, Adjust, TikTok and tracking-consent interfaces that keep
 * calls in memory and send nothing. The three sink doubles share one SinkCalls through a
 * shared_ptr, so a test reads a single list in which calls to different sinks stand in the order
 * they were recorded. The Adjust and consent doubles also work the other way: a test hands them an
 * attribution or a consent result, and they pass it to the callback or delegate that initialize
 * stored. Mutexes guard the list and those stored receivers, since events are recorded on the
 * fan-out's thread while the test reads.
 */
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <zorvan/Value.h>

#include "telemetry/analytics/ZorvanAdjustProtocol.h"
#include "telemetry/analytics/ZorvanAnalyticsFirebaseProtocol.h"
#include "telemetry/analytics/ZorvanTiktokProtocol.h"
#include "telemetry/consent/ZorvanIDFAManagerProtocol.h"

namespace zorvan::testing {

// What the outside sinks were handed, in order, with the thread that handed it.
class SinkCalls {
 public:
  struct Call {
    std::string entry;  // "<sink> <operation> <name>"
    Value values;
    std::thread::id thread;
  };
  // The thread id is taken inside the sink's own call, so it names the thread that called the
  // sink, not the one that later reads the list.
  void add(std::string entry, Value values = Value()) {
    std::lock_guard lock(mutex_);
    calls_.push_back({std::move(entry), std::move(values), std::this_thread::get_id()});
  }
  // Returns a copy made under the lock, so a test can walk it while sinks go on adding.
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Works on the copy from calls(). Holding mutex_ here as well would deadlock, because calls()
  // locks it and std::mutex is not recursive.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& c : calls()) out.push_back(c.entry);
    return out;
  }
  // The values handed with the last call of that entry; null when there was none.
  Value last(const std::string& entry) const {
    // Later matches overwrite earlier ones. A call recorded without values also gives null, so
    // null alone does not prove that the call was missing.
    Value found;
    for (const auto& c : calls()) {
      if (c.entry == entry) found = c.values;
    }
    return found;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

class RecordingFirebase final : public ZorvanAnalyticsFirebaseProtocol {
 public:
  explicit RecordingFirebase(std::shared_ptr<SinkCalls> calls) : calls_(std::move(calls)) {}
  void setDeviceId(const std::string& id) override { calls_->add("firebase setDeviceId " + id); }
  void setAdid(const std::string& adid) override { calls_->add("firebase setAdid " + adid); }
  void setUserGameId(const std::optional<std::string>& id) override {
    calls_->add("firebase setUserGameId " + id.value_or("(none)"));
  }
  void logEvent(const std::string& name, const Value& parameters) override {
    // The hook runs before add and outside its lock: a hook that blocks keeps this event out of
    // the list but does not stop other sinks from recording.
    if (beforeLogEvent) beforeLogEvent(name);
    calls_->add("firebase logEvent " + name, parameters);
  }

  // Runs on the fan-out's thread before an event is recorded (to hold the fan-out back); set
  // before the events it should see are tracked.
  std::function<void(const std::string& name)> beforeLogEvent;

 private:
  std::shared_ptr<SinkCalls> calls_;
};

class RecordingAdjust final : public ZorvanAdjustProtocol {
 public:
  explicit RecordingAdjust(std::shared_ptr<SinkCalls> calls) : calls_(std::move(calls)) {}
  void initialize(ConversionCallback onConversionData) override {
    calls_->add("adjust initialize");
    std::lock_guard lock(mutex_);
    // The callback is just stored, replacing an earlier one; nothing is reported until a test
    // calls attribute().
    onConversionData_ = std::move(onConversionData);
  }
  void trackEvent(const std::string& name, const std::optional<Value>& values) override {
    calls_->add("adjust trackEvent " + name, values.value_or(Value()));
  }
  // The three setup methods leave no entry in the list: this one gives no event, the next two hand
  // back the event they were given.
  Event setupEvent(const std::optional<Value>&, const std::string&) override { return nullptr; }
  Event setupPurchaseEvent(const std::optional<Value>&, Event event) override { return event; }
  Event setupValuesForEvent(const std::optional<Value>&, Event event) override { return event; }
  std::optional<std::string> getAdid() override {
    std::lock_guard lock(mutex_);
    return adid_;
  }
  void setAdid(std::optional<std::string> adid) {
    std::lock_guard lock(mutex_);
    adid_ = std::move(adid);
  }
  // Delivers an attribution as the Adjust client would, on the calling thread.
  void attribute(const Value& attribution) {
    ConversionCallback callback;
    {
      // The callback is copied under the lock and called after its release, so it may call
      // getAdid() or initialize() on this object without deadlocking.
      std::lock_guard lock(mutex_);
      callback = onConversionData_;
    }
    if (callback) callback(attribution);
  }

 private:
  std::shared_ptr<SinkCalls> calls_;
  std::mutex mutex_;
  ConversionCallback onConversionData_;
  std::optional<std::string> adid_;
};

class RecordingTiktok final : public ZorvanTiktokProtocol {
 public:
  explicit RecordingTiktok(std::shared_ptr<SinkCalls> calls) : calls_(std::move(calls)) {}
  void initialize() override { calls_->add("tiktok initialize"); }
  void trackEvent(const std::string& name, const std::optional<Value>& values) override {
    calls_->add("tiktok trackEvent " + name, values.value_or(Value()));
  }
  void setUserGameId(std::int64_t id) override { calls_->add("tiktok setUserGameId " + std::to_string(id)); }
  void setDisplayName(const std::string& name) override { calls_->add("tiktok setDisplayName " + name); }

 private:
  std::shared_ptr<SinkCalls> calls_;
};

// A tracking-consent manager that reports only what the test tells it to.
class ScriptedIdfaManager final : public ZorvanIDFAManagerProtocol {
 public:
  void initialize(const std::shared_ptr<ZorvanIDFAManagerDelegate>& delegate) override {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
  }
  void report(const Value& values, const std::optional<Error>& error = std::nullopt) {
    std::shared_ptr<ZorvanIDFAManagerDelegate> delegate;
    {
      std::lock_guard lock(mutex_);
      // Turns the weak reference into an owning one for the length of the call. When the delegate
      // is gone or was not set, the result is null and report does nothing.
      delegate = delegate_.lock();
    }
    if (delegate) delegate->idfaManagerChangedIDFA(values, error);
  }
  // From here on the overrides do nothing or give fixed answers, so the delegate hears from this
  // manager through report alone.
  void applicationDidBecomeActive() override {}
  void checkIDFA(bool) override {}
  void requestIDFA(std::int64_t) override {}
  void requestPermission(std::int64_t) override {}
  void onIDFAManagerChangedIDFA(const std::optional<std::string>&) override {}
  std::string getOsVersion() override { return "12.0"; }
  void showFirstAlert() override {}
  void showTrackingTransparencyView() override {}
  void showSecondAlert() override {}
  void increaseInCancelCount(std::int64_t) override {}
  std::int64_t getCancelCount() override { return 0; }
  bool allDialogsIsShowed(std::int64_t) override { return false; }
  std::string getIDFA() override { return ""; }

 private:
  std::mutex mutex_;
  // Held weakly, so the manager does not keep its delegate alive; the test or the code under test
  // has to own it.
  std::weak_ptr<ZorvanIDFAManagerDelegate> delegate_;
};

}  // namespace zorvan::testing
