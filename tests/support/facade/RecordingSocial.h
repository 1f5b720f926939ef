#pragma once

#include <string>

#include "auth/social/ZorvanOdnoklassniki.h"
#include "auth/social/ZorvanSNManager.h"
#include "core/standin/StandInJournal.h"

namespace zorvan::testing {

// The real social-network manager, with the facade's calls into it written into the journal as
// "ZorvanSNManager.<operation>" (the timeline shows them as "standin ...").
class RecordingSNManager : public ZorvanSNManager {
 public:
  void authorize(bool isBinding, ZorvanSNType type, Result callback) override {
    record("authorize", std::to_string(static_cast<int>(type)));
    ZorvanSNManager::authorize(isBinding, type, std::move(callback));
  }
  void logoutAll() override {
    record("logoutAll");
    ZorvanSNManager::logoutAll();
  }
  void openURL(const platform::Url& url) override {
    record("openURL");
    ZorvanSNManager::openURL(url);
  }
  bool didFinishLaunching(platform::Application& application, const std::optional<Value>& options) override {
    record("didFinishLaunching");
    return ZorvanSNManager::didFinishLaunching(application, options);
  }
  void setClientId(const std::string& clientId) override {
    record("setClientId", clientId);
    ZorvanSNManager::setClientId(clientId);
  }

 private:
  static void record(const std::string& operation, const std::string& detail = {}) {
    StandInJournal::record("ZorvanSNManager", operation, detail);
  }
};

// The real OK adapter, with the activations it hears written into the journal.
class RecordingOdnoklassniki : public ZorvanOdnoklassniki {
 public:
  void applicationDidBecomeActive() override {
    StandInJournal::record("ZorvanOdnoklassniki", "applicationDidBecomeActive");
    ZorvanOdnoklassniki::applicationDidBecomeActive();
  }
};

}  // namespace zorvan::testing
