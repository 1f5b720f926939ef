/*
 * Declares recorders that sit in front of a working log sink, connection and storage, so code
 * under test behaves as usual while a test sees what it did. Each holds the wrapped object and the
 * shared timeline and forwards what it receives. Because they write to the same timeline, a test
 * can check, for example, that a value was stored before a request was sent. The connection also
 * tells how many requests are still open.
 */
#pragma once

#include <atomic>
#include <memory>

#include <zorvan/ZorvanHttpConnectionProtocol.h>

#include "core/storage/ZorvanStorageDataProtocol.h"
#include "platform/log/LogSink.h"
#include "support/facade/Timeline.h"

namespace zorvan::testing {

// Writes every log line into the timeline as "log <line>" and passes it on.
class TimelineLogSink : public platform::LogSink {
 public:
  // The next sink may be null, in which case lines go to the timeline only. The timeline itself is
  // used without a check and must be set.
  TimelineLogSink(std::shared_ptr<Timeline> timeline, std::shared_ptr<platform::LogSink> next)
      : timeline_(std::move(timeline)), next_(std::move(next)) {}
  void write(platform::LogLevel level, std::string_view line) override;

 private:
  std::shared_ptr<Timeline> timeline_;
  std::shared_ptr<platform::LogSink> next_;
};

// The real connection, with every request written into the timeline as "http <method> <address>"
// at the moment it is sent; it counts the requests still waiting for their answer.
class RecordingConnection : public ZorvanHttpConnectionProtocol {
 public:
  // Neither pointer may be null, as every request uses both.
  RecordingConnection(std::shared_ptr<ZorvanHttpConnectionProtocol> real, std::shared_ptr<Timeline> timeline)
      : real_(std::move(real)), timeline_(std::move(timeline)) {}
  void execute(const std::string& address, const std::optional<std::string>& token,
               const std::optional<Value>& parameters, const std::string& method, Result result) override;
  void executeCall(std::shared_ptr<const ZorvanHttpCall> call, Prepare prepare, Result result) override;
  void upload(const std::string& address, const std::optional<std::string>& token, const std::string& filePath,
              UploadResult result) override;
  // Gives the count at this moment only: a callback that is still running has already been taken
  // off, and it may send further requests. Zero therefore does not prove that all work is
  // finished.
  int inFlight() const { return *inFlight_; }

 private:
  std::shared_ptr<ZorvanHttpConnectionProtocol> real_;
  std::shared_ptr<Timeline> timeline_;
  // Atomic because answers may arrive on another thread than the one that sends or reads. It is
  // held by shared pointer so that callbacks of open requests can keep it alive beyond this
  // object. A request whose callback is never called stays counted.
  std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
};

// The real storage, with every write written into the timeline as "storage <operation> <key> <value>".
class RecordingStorage : public ZorvanStorageDataProtocol {
 public:
  // Both pointers must be set, since writes use the two of them and reads go straight to the real
  // storage.
  RecordingStorage(std::shared_ptr<ZorvanStorageDataProtocol> real, std::shared_ptr<Timeline> timeline)
      : real_(std::move(real)), timeline_(std::move(timeline)) {}

  void saveDictionary(const Value& dictionary, const std::string& key) override;
  void saveArray(const Value& array, const std::string& key) override;
  void saveString(const std::string& value, const std::string& key) override;
  void saveBool(bool value, const std::string& key) override;
  void saveDouble(double value, const std::string& key) override;
  void saveNSInteger(std::int64_t value, const std::string& key) override;
  void saveInt64(std::int64_t value, const std::string& key) override;
  // Loads are forwarded without an entry, here and in the other load methods, so the timeline
  // shows changes to the storage and not how often it was read.
  std::int64_t loadInt64(const std::string& key) override { return real_->loadInt64(key); }
  std::optional<std::string> loadString(const std::string& key) override { return real_->loadString(key); }
  double loadDouble(const std::string& key) override { return real_->loadDouble(key); }
  std::int64_t loadNSInteger(const std::string& key) override { return real_->loadNSInteger(key); }
  bool loadBool(const std::string& key) override { return real_->loadBool(key); }
  std::optional<Value> loadDictionary(const std::string& key) override { return real_->loadDictionary(key); }
  std::optional<Value> loadArray(const std::string& key) override { return real_->loadArray(key); }
  std::vector<std::pair<std::string, Value>> loadDictionaries(const std::string& keyPrefix) override {
    return real_->loadDictionaries(keyPrefix);
  }
  void removeObjectForKeyDefaults(const std::string& key) override;
  void removeObject(const std::string& key) override;
  void saveTokenToDefaults(const std::optional<ZorvanToken>& token) override;
  std::optional<ZorvanToken> loadTokenFromDefaults() override { return real_->loadTokenFromDefaults(); }
  void saveAccountDataToDefaults(const std::optional<ZorvanAccountData>& account) override;
  std::optional<ZorvanAccountData> loadAccountDataFromDefaults() override {
    return real_->loadAccountDataFromDefaults();
  }

 private:
  // Called before the real write, so an entry says that a write was requested, not that it
  // succeeded.
  void add(const std::string& operation, const std::string& key, const std::string& value = {});
  std::shared_ptr<ZorvanStorageDataProtocol> real_;
  std::shared_ptr<Timeline> timeline_;
};

}  // namespace zorvan::testing
