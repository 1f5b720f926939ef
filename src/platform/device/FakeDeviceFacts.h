/*
 * Answers device questions from values a test can change at any moment, from any thread. The
 * setters and getters share one mutex, and the getters return copies, so a caller's text stays
 * intact when a setter replaces the stored one. Model, version and identifier start with fixed
 * values, while the two names fall through to the base class until they are set.
 */
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/device/DeviceFacts.h"

namespace zorvan::platform {

// Device facts set by a test, each one on its own (including "no identifier").
class FakeDeviceFacts final : public DeviceFacts {
 public:
  std::string model() const override {
    std::lock_guard lock(mutex_);
    return model_;
  }
  std::string systemVersion() const override {
    std::lock_guard lock(mutex_);
    return systemVersion_;
  }
  std::optional<std::string> identifierForVendor() const override {
    std::lock_guard lock(mutex_);
    return identifierForVendor_;
  }

  // The system's own answers unless a test sets them.
  std::string systemName() const override {
    std::lock_guard lock(mutex_);
    // The qualified call skips virtual dispatch; an unqualified one would come back here and lock
    // the mutex a second time. An empty text that was set still counts as set.
    return systemName_ ? *systemName_ : DeviceFacts::systemName();
  }
  std::string name() const override {
    std::lock_guard lock(mutex_);
    return name_ ? *name_ : DeviceFacts::name();
  }

  void setModel(std::string value) {
    std::lock_guard lock(mutex_);
    model_ = std::move(value);
  }
  void setSystemVersion(std::string value) {
    std::lock_guard lock(mutex_);
    systemVersion_ = std::move(value);
  }
  void setSystemName(std::string value) {
    std::lock_guard lock(mutex_);
    systemName_ = std::move(value);
  }
  void setName(std::string value) {
    std::lock_guard lock(mutex_);
    name_ = std::move(value);
  }
  void setIdentifierForVendor(std::optional<std::string> value) {
    std::lock_guard lock(mutex_);
    identifierForVendor_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  std::string model_ = "iPhone";
  std::string systemVersion_ = "17.4";
  // None here is itself an answer, a device without an identifier; in the two names below it means
  // not set.
  std::optional<std::string> identifierForVendor_ = "6F1C2A53-9D4E-4B7A-8E21-3C5D7F90A1B2";
  std::optional<std::string> systemName_;
  std::optional<std::string> name_;
};

}  // namespace zorvan::platform
