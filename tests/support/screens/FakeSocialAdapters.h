#pragma once

#include <memory>
#include <string>
#include <vector>

#include "auth/social/ZorvanAppleProtocol.h"
#include "auth/social/ZorvanFacebookProtocol.h"
#include "auth/social/ZorvanOdnoklassnikiProtocol.h"
#include "auth/social/ZorvanVKProtocol.h"
#include "auth/social/ZorvanYandexProtocol.h"
#include "core/container/Container.h"

namespace zorvan::testing {

// A provider adapter that is offered or not as the test says and does nothing else.
template <class Protocol>
class FakeSocialAdapter : public Protocol {
 public:
  using Result = ZorvanSocialAdapterProtocol::Result;

  // Off by default, so a test has to switch on each provider it wants offered. It is read on every
  // isEnabled call, so a change takes effect at the next question.
  bool enabled = false;

  // The result callback is dropped without being called, so a sign-in started here never
  // completes, neither with success nor with an error.
  void authorize(bool, Result) override {}
  void logout() override {}
  bool isEnabled() override { return enabled; }
  void openURL(const platform::Url&) override {}
  bool didFinishLaunching(platform::Application&, const std::optional<Value>&) override { return true; }
  void setClientId(const std::string&) override {}
};

// The token request also ignores its callback, so a caller waiting for the answer gets none.
struct FakeApple final : FakeSocialAdapter<ZorvanAppleProtocol> {
  void requestGetToken(const std::string&, Result) override {}
  void appleAuthorisationError() override {}
};
struct FakeFacebook final : FakeSocialAdapter<ZorvanFacebookProtocol> {
  void requestGetToken(const std::string&, Result) override {}
  bool isEnabledInviteFriends() override { return false; }
};
// The template already covers everything this protocol requires, so nothing has to be added.
struct FakeVK final : FakeSocialAdapter<ZorvanVKProtocol> {};
struct FakeOK final : FakeSocialAdapter<ZorvanOdnoklassnikiProtocol> {
  void applicationDidBecomeActive() override {}
  void requestGetToken(const std::string&, Result) override {}
  std::vector<std::string> commonScope() override { return {}; }
  std::vector<std::string> extraScope() override { return {}; }
  std::vector<std::string> currentScope() override { return {}; }
};
struct FakeYandex final : FakeSocialAdapter<ZorvanYandexProtocol> {
  bool isEnabledSendPost() override { return false; }
};

// The five adapters, registered in a container in place of the real ones.
struct FakeSocialAdapters {
  std::shared_ptr<FakeApple> apple = std::make_shared<FakeApple>();
  std::shared_ptr<FakeFacebook> facebook = std::make_shared<FakeFacebook>();
  std::shared_ptr<FakeVK> vk = std::make_shared<FakeVK>();
  std::shared_ptr<FakeOK> ok = std::make_shared<FakeOK>();
  std::shared_ptr<FakeYandex> yandex = std::make_shared<FakeYandex>();

  // Each factory captures its own shared pointer and returns that same object every time. Setting
  // vk->enabled after registration therefore reaches the adapter the container hands out, and the
  // adapters stay alive in the factories even if this struct is destroyed first.
  void registerIn(Container& container) const {
    container.registerService<ZorvanAppleProtocol>([a = apple](Container&) { return a; });
    container.registerService<ZorvanFacebookProtocol>([a = facebook](Container&) { return a; });
    container.registerService<ZorvanVKProtocol>([a = vk](Container&) { return a; });
    container.registerService<ZorvanOdnoklassnikiProtocol>([a = ok](Container&) { return a; });
    container.registerService<ZorvanYandexProtocol>([a = yandex](Container&) { return a; });
  }
};

}  // namespace zorvan::testing
