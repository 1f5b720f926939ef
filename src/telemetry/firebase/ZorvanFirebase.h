#pragma once

#include <atomic>
#include <memory>

#include "core/config/ZorvanBundleProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"

namespace zorvan {

// Records whether the library has configured the Firebase app.
class ZorvanFirebase {
 public:
  virtual ~ZorvanFirebase() = default;

  bool initialized() const { return initialized_.load(); }
  void setInitialized(bool value) { initialized_.store(value); }
  // Finds the application's "GoogleService-Info" file.
  std::shared_ptr<ZorvanBundleProtocol> bundle() const { return bundle_.get(); }

  // The Firebase client's default-app configuration from the application's "GoogleService-Info"
  // property list. A missing or unreadable file leaves Firebase off: logged, `initialized` cleared
  // again, false answered.
  virtual bool configureDefaultApp();

 private:
  std::atomic<bool> initialized_{false};
  Lazy<ZorvanBundleProtocol> bundle_;
  Lazy<ZorvanLoggerProtocol> logger_;
};

}  // namespace zorvan
