#pragma once

#include <atomic>
#include <memory>

#include "core/config/ZorvanBundleProtocol.h"
#include "core/container/Lazy.h"

namespace zorvan {

// Records whether the library has configured the Firebase app.
// Stand-in until the Firebase client exists: configuring the app is only recorded.
class ZorvanFirebase {
 public:
  virtual ~ZorvanFirebase() = default;

  bool initialized() const { return initialized_.load(); }
  void setInitialized(bool value) { initialized_.store(value); }
  // Finds the application's "GoogleService-Info" file.
  std::shared_ptr<ZorvanBundleProtocol> bundle() const { return bundle_.get(); }

  // The Firebase client's default-app configuration.
  virtual void configureDefaultApp();

 private:
  std::atomic<bool> initialized_{false};
  Lazy<ZorvanBundleProtocol> bundle_;
};

}  // namespace zorvan
