#pragma once

#include <string>
#include <utility>

#include "auth/social/ZorvanSocialAdapterProtocol.h"
#include "core/standin/StandInJournal.h"

namespace zorvan {

// The common part of the provider stand-ins until the providers' clients exist: no provider is
// offered, a sign-in is refused at once (code 2) and every call is recorded in the stand-in journal.
template <class Protocol>
class SocialAdapterStandIn : public Protocol {
 public:
  using Result = ZorvanSocialAdapterProtocol::Result;

  explicit SocialAdapterStandIn(std::string name) : name_(std::move(name)) {}

  void authorize(bool isBinding, Result result) override {
    record("authorize", isBinding ? "true" : "false");
    if (result) result(std::nullopt, Error::make(2, name_ + " is not available"));
  }
  void logout() override { record("logout"); }
  bool isEnabled() override {
    record("isEnabled");
    return false;
  }
  void openURL(const platform::Url&) override { record("openURL"); }
  bool didFinishLaunching(platform::Application&, const std::optional<Value>&) override {
    record("didFinishLaunching");
    return true;
  }
  void setClientId(const std::string& clientId) override { record("setClientId", clientId); }

 protected:
  void record(const std::string& operation, const std::string& detail = {}) const {
    StandInJournal::record(name_, operation, detail);
  }
  // The exchange of a provider token: refused as offline.
  void refuseExchange(const Result& result) const {
    record("requestGetToken");
    if (result) result(std::nullopt, Error::make(9, "problems with an internet connection"));
  }

 private:
  std::string name_;
};

}  // namespace zorvan
