// A tiny game: it launches the library, asks it to initialise, signs the player in as a guest
// through the library's screens (the licence agreement, then the sign-in screen), saving a PNG of
// each screen into the folder named by its first argument ("screens" by default), reads the product
// list that came with the start-up, buys the first product and says what it bought, then ends. The
// services' addresses come from the settings file that ZORVAN_SETTINGS names (the emulator writes
// one, its store stocked from a file); the game's Info.plist and the library's resource bundle lie
// beside it.
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanHost.h>
#include <zorvan/ZorvanProduct.h>
#include <zorvan/ZorvanPurchase.h>
#include <zorvan/ZorvanSDK.h>
#include <zorvan/ZorvanScreen.h>

namespace {

using Products = std::vector<std::shared_ptr<zorvan::ZorvanProduct>>;

std::string describe(const std::optional<zorvan::Error>& error) {
  return error ? "error " + std::to_string(error->code()) + " (" + error->localizedDescription() + ")" : "no error";
}

// Product lists and purchases may arrive on the library's own threads: the game keeps them under a
// lock and reads them in its frame loop.
class TinyGame final : public zorvan::ZorvanDelegate {
 public:
  bool initialized() const {
    std::lock_guard lock(mutex_);
    return initialized_.has_value();
  }
  bool initializedWell() const {
    std::lock_guard lock(mutex_);
    return initialized_ && !*initialized_;
  }
  std::optional<Products> products() const {
    std::lock_guard lock(mutex_);
    return products_;
  }
  bool purchaseEnded() const {
    std::lock_guard lock(mutex_);
    return purchaseEnded_;
  }
  std::shared_ptr<zorvan::ZorvanPurchase> purchase() const {
    std::lock_guard lock(mutex_);
    return purchase_;
  }
  bool heardSignIn() const {
    std::lock_guard lock(mutex_);
    return signedIn_.has_value();
  }
  bool signedIn() const {
    std::lock_guard lock(mutex_);
    return signedIn_.value_or(false);
  }

  void zorvanOnInitializeResult(const std::optional<zorvan::Error>& error) override {
    std::cout << "tiny game heard zorvanOnInitializeResult: " << describe(error) << std::endl;
    std::lock_guard lock(mutex_);
    initialized_ = error;
  }
  void zorvanOnGetProductsWithResult(const std::optional<Products>& result,
                                     const std::optional<zorvan::Error>& error) override {
    std::cout << "tiny game heard zorvanOnGetProductsWithResult: " << (result ? result->size() : 0) << " products, "
              << describe(error) << std::endl;
    std::lock_guard lock(mutex_);
    if (result) products_ = *result;
  }
  void zorvanOnPurchaseProductWithResult(const std::shared_ptr<zorvan::ZorvanPurchase>& result,
                                         const std::optional<zorvan::Error>& error) override {
    std::cout << "tiny game heard zorvanOnPurchaseProductWithResult: " << describe(error) << std::endl;
    std::lock_guard lock(mutex_);
    purchase_ = error ? nullptr : result;
    purchaseEnded_ = true;
  }

  void zorvanOnAuthorizeWithResult(const std::optional<zorvan::ZorvanToken>& token,
                                   const std::optional<zorvan::Error>& error) override {
    std::cout << "tiny game heard zorvanOnAuthorizeWithResult: " << (error ? describe(error) : "a token") << std::endl;
    std::lock_guard lock(mutex_);
    signedIn_ = token.has_value() && !error;
  }

  // The rest of the callbacks: the tiny game never asks for what would send them.
  void zorvanOnLogout() override {}
  void zorvanOnInviteWithResult(const std::optional<std::string>&, const std::optional<zorvan::Error>&) override {}
  void zorvanOnPushMessageReceived(const std::shared_ptr<zorvan::ZorvanMessage>&) override {}
  void zorvanShouldPresentWithViewController(const std::shared_ptr<zorvan::platform::ViewController>&) override {}
  void zorvanOnRewardedInvite(const std::string&) override {}
  void zorvanOnRewardedInviteLinkRecipient(std::int64_t, const std::string&) override {}
  void zorvanOnDeleteAccountResult(const std::optional<zorvan::Error>&) override {}
  void zorvanOnDeleteProgressesResult(const std::optional<zorvan::Error>&) override {}
  void zorvanOnGetAnalyticsWithConversionData(const zorvan::Value&) override {}
  void zorvanOnGetAccountWithResult(const std::optional<zorvan::ZorvanAccountData>&,
                                    const std::optional<zorvan::Error>&) override {}
  void zorvanOnShowWebStoreResult(const zorvan::Error&) override {}
  void zorvanOnPurchaseXsollaResult(const std::optional<std::string>&, const std::optional<zorvan::Error>&) override {}

 private:
  mutable std::mutex mutex_;
  std::optional<std::optional<zorvan::Error>> initialized_;
  std::optional<Products> products_;
  std::shared_ptr<zorvan::ZorvanPurchase> purchase_;
  bool purchaseEnded_ = false;
  std::optional<bool> signedIn_;
};

// The game's frames, sixty a second, until the condition holds or the time is up.
bool runFramesUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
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

// Sign-in: the licence agreement comes first, then the sign-in screen, where the player goes on as
// a guest.
bool signInAsGuest(TinyGame& game, const std::string& screens) {
  zorvan::ZorvanSDK::authorize();
  return tapOnScreen("eula_button_accept", screens + "/licence.png") &&
         tapOnScreen("continue_as_guest", screens + "/sign-in.png") &&
         runFramesUntil([&] { return game.heardSignIn(); }) && game.signedIn();
}

// Buys the first product of the list and tells what was bought; false when anything failed.
bool buyTheFirstProduct(TinyGame& game) {
  if (!runFramesUntil([&] { return game.products().has_value(); })) {
    std::cout << "tiny game heard of no products" << std::endl;
    return false;
  }
  const Products products = *game.products();
  for (const auto& product : products) {
    std::cout << "product " << product->productIdentifier() << " \"" << product->localizedTitle() << "\" ("
              << product->localizedDescription() << "): " << product->priceDecimal() << " "
              << product->currencyCode() << ", shown as " << product->getPrice().value_or("?") << std::endl;
  }
  if (products.empty() || products.front()->productIdentifier().empty()) return false;
  zorvan::ZorvanSDK::purchaseProduct(products.front(), "1", std::nullopt);
  if (!runFramesUntil([&] { return game.purchaseEnded(); }) || !game.purchase()) return false;
  const auto purchase = game.purchase();
  const bool purchased = purchase->state() == zorvan::ZorvanPurchase::State::purchased;
  std::cout << "tiny game bought " << purchase->productIdentifier().value_or("?") << " (transaction "
            << purchase->transactionId().value_or(0) << ", " << (purchased ? "purchased" : "not purchased") << ")"
            << std::endl;
  return purchased && purchase->productIdentifier() == products.front()->productIdentifier();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string screens = argc > 1 ? argv[1] : "screens";
  auto game = std::make_shared<TinyGame>();
  zorvan::ZorvanSDK::didFinishLaunchingWithOptions(zorvan::ZorvanHost::application(), std::nullopt);
  zorvan::ZorvanSDK::sceneDidBecomeActive();
  zorvan::ZorvanSDK::initialize(game);

  bool ok = runFramesUntil([&] { return game->initialized(); }) && game->initializedWell();
  if (!game->initialized()) std::cout << "tiny game heard nothing" << std::endl;
  if (ok) ok = signInAsGuest(*game, screens);
  if (ok) ok = buyTheFirstProduct(*game);
  zorvan::ZorvanSDK::sceneWillTerminate();
  return ok ? 0 : 1;
}
