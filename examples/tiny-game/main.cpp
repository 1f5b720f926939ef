// A tiny game: it launches the library, asks it to initialise, runs its frames until it hears the
// result, and ends. The services' addresses come from the settings file that ZORVAN_SETTINGS names
// (the emulator writes one); the game's Info.plist and the library's resource bundle lie beside it.
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanHost.h>
#include <zorvan/ZorvanSDK.h>

namespace {

class TinyGame final : public zorvan::ZorvanDelegate {
 public:
  bool initialized() const { return result_.has_value(); }
  bool succeeded() const { return result_ && !*result_; }

  void zorvanOnInitializeResult(const std::optional<zorvan::Error>& error) override {
    result_ = error;
    std::cout << "tiny game heard zorvanOnInitializeResult: "
              << (error ? "error " + std::to_string(error->code()) : std::string("no error")) << std::endl;
  }

  // The rest of the callbacks: the tiny game never asks for what would send them.
  void zorvanOnAuthorizeWithResult(const std::optional<zorvan::ZorvanToken>&,
                                   const std::optional<zorvan::Error>&) override {}
  void zorvanOnLogout() override {}
  void zorvanOnInviteWithResult(const std::optional<std::string>&, const std::optional<zorvan::Error>&) override {}
  void zorvanOnPurchaseProductWithResult(const std::shared_ptr<zorvan::ZorvanPurchase>&,
                                         const std::optional<zorvan::Error>&) override {}
  void zorvanOnPushMessageReceived(const std::shared_ptr<zorvan::ZorvanMessage>&) override {}
  void zorvanShouldPresentWithViewController(const std::shared_ptr<zorvan::platform::ViewController>&) override {}
  void zorvanOnRewardedInvite(const std::string&) override {}
  void zorvanOnRewardedInviteLinkRecipient(std::int64_t, const std::string&) override {}
  void zorvanOnGetProductsWithResult(const std::optional<std::vector<std::shared_ptr<zorvan::ZorvanProduct>>>&,
                                     const std::optional<zorvan::Error>&) override {}
  void zorvanOnDeleteAccountResult(const std::optional<zorvan::Error>&) override {}
  void zorvanOnDeleteProgressesResult(const std::optional<zorvan::Error>&) override {}
  void zorvanOnGetAnalyticsWithConversionData(const zorvan::Value&) override {}
  void zorvanOnGetAccountWithResult(const std::optional<zorvan::ZorvanAccountData>&,
                                    const std::optional<zorvan::Error>&) override {}
  void zorvanOnShowWebStoreResult(const zorvan::Error&) override {}
  void zorvanOnPurchaseXsollaResult(const std::optional<std::string>&, const std::optional<zorvan::Error>&) override {}

 private:
  std::optional<std::optional<zorvan::Error>> result_;
};

}  // namespace

int main() {
  auto game = std::make_shared<TinyGame>();
  zorvan::ZorvanSDK::didFinishLaunchingWithOptions(zorvan::ZorvanHost::application(), std::nullopt);
  zorvan::ZorvanSDK::sceneDidBecomeActive();
  zorvan::ZorvanSDK::initialize(game);

  // The game's frames, sixty a second, for half a minute at most.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!game->initialized() && std::chrono::steady_clock::now() < deadline) {
    zorvan::ZorvanHost::runMainQueueOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  zorvan::ZorvanSDK::sceneWillTerminate();
  if (!game->initialized()) std::cout << "tiny game heard nothing" << std::endl;
  return game->succeeded() ? 0 : 1;
}
