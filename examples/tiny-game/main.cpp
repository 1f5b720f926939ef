// A tiny game: it launches the library, asks it to initialise, signs the player in as a guest
// through the library's screens (the licence agreement, then the sign-in screen), saving a PNG of
// each screen into the folder named by its first argument ("screens" by default), and ends. The
// services' addresses come from the settings file that ZORVAN_SETTINGS names (the emulator writes
// one); the game's Info.plist and the library's resource bundle lie beside it.
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanHost.h>
#include <zorvan/ZorvanSDK.h>
#include <zorvan/ZorvanScreen.h>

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

  bool heardSignIn() const { return signedIn_.has_value(); }
  bool signedIn() const { return signedIn_.value_or(false); }
  void zorvanOnAuthorizeWithResult(const std::optional<zorvan::ZorvanToken>& token,
                                   const std::optional<zorvan::Error>& error) override {
    signedIn_ = token.has_value() && !error;
    std::cout << "tiny game heard zorvanOnAuthorizeWithResult: "
              << (error ? "error " + std::to_string(error->code()) : std::string("a token")) << std::endl;
  }

  // The rest of the callbacks: the tiny game never asks for what would send them.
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
  std::optional<bool> signedIn_;
};

// The game's frames, sixty a second, until `done` or half a minute has passed.
bool runFramesUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    zorvan::ZorvanHost::runMainQueueOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  return true;
}

bool holds(const zorvan::ZorvanScreenElement& element, const std::string& identifier) {
  if (element.identifier == identifier) return true;
  for (const auto& child : element.children) {
    if (holds(child, identifier)) return true;
  }
  return false;
}

// Waits for the library's screen with that element, saves a picture of it and taps the element.
bool tapOnScreen(const std::string& identifier, const std::string& picture) {
  const bool shown = runFramesUntil([&] {
    auto screen = zorvan::ZorvanScreen::presented();
    return screen && holds(*screen, identifier);
  });
  if (!shown) {
    std::cout << "tiny game saw no screen with " << identifier << std::endl;
    return false;
  }
  const auto window = zorvan::ZorvanScreen::windowBounds();
  const bool saved = zorvan::ZorvanScreen::savePng(picture, static_cast<int>(window.width), static_cast<int>(window.height));
  std::cout << "tiny game saved " << picture << (saved ? "" : " (failed)") << " and taps " << identifier << std::endl;
  return saved && zorvan::ZorvanScreen::tap(identifier);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string screens = argc > 1 ? argv[1] : "screens";
  auto game = std::make_shared<TinyGame>();
  zorvan::ZorvanSDK::didFinishLaunchingWithOptions(zorvan::ZorvanHost::application(), std::nullopt);
  zorvan::ZorvanSDK::sceneDidBecomeActive();
  zorvan::ZorvanSDK::initialize(game);
  runFramesUntil([&] { return game->initialized(); });
  bool played = game->succeeded();

  // Sign-in: the licence agreement comes first, then the sign-in screen, where the player goes
  // on as a guest.
  if (played) {
    zorvan::ZorvanSDK::authorize();
    played = tapOnScreen("eula_button_accept", screens + "/licence.png") &&
             tapOnScreen("continue_as_guest", screens + "/sign-in.png") &&
             runFramesUntil([&] { return game->heardSignIn(); });
  }
  zorvan::ZorvanSDK::sceneWillTerminate();
  if (!game->initialized()) std::cout << "tiny game heard nothing" << std::endl;
  return played && game->succeeded() && game->signedIn() ? 0 : 1;
}
