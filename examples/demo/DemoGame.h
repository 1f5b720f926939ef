// The demo game's side: what it prints and the callback object it hands to the library.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <zorvan/ZorvanDelegate.h>

namespace demo {

// One line of the story; safe from any thread.
void say(const std::string& line);

std::string describe(const std::optional<zorvan::Error>& error);

// Runs the game's frames (the main queue) for a while, or until `done` holds.
void pump(std::chrono::milliseconds span);
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// The game's callback object: it prints what it hears and counts each callback, so a scene can
// run the frames until the answer it waits for has arrived.
class DemoGame : public zorvan::ZorvanDelegate {
 public:
  int heard(const std::string& callback) const;
  // Runs the frames until `callback` has been heard more than `before` times.
  bool waitFor(const std::string& callback, int before, std::chrono::milliseconds limit = std::chrono::seconds(10));

  void zorvanOnInitializeResult(const std::optional<zorvan::Error>& error) override;
  void zorvanOnGetProductsWithResult(const std::optional<std::vector<std::shared_ptr<zorvan::ZorvanProduct>>>& products,
                                     const std::optional<zorvan::Error>& error) override;
  void zorvanOnRewardedInvite(const std::string& referrer) override;
  void zorvanOnPurchaseXsollaResult(const std::optional<std::string>& status,
                                    const std::optional<zorvan::Error>& error) override;
  void zorvanOnAuthorizeWithResult(const std::optional<zorvan::ZorvanToken>& token,
                                   const std::optional<zorvan::Error>& error) override;
  void zorvanOnLogout() override;
  void zorvanOnGetAccountWithResult(const std::optional<zorvan::ZorvanAccountData>& account,
                                    const std::optional<zorvan::Error>& error) override;
  void zorvanOnInviteWithResult(const std::optional<std::string>& result,
                                const std::optional<zorvan::Error>& error) override;
  void zorvanOnPurchaseProductWithResult(const std::shared_ptr<zorvan::ZorvanPurchase>& purchase,
                                         const std::optional<zorvan::Error>& error) override;
  void zorvanOnPushMessageReceived(const std::shared_ptr<zorvan::ZorvanMessage>& message) override;
  void zorvanShouldPresentWithViewController(const std::shared_ptr<zorvan::platform::ViewController>&) override;
  void zorvanOnRewardedInviteLinkRecipient(std::int64_t recipient, const std::string& event) override;
  void zorvanOnDeleteAccountResult(const std::optional<zorvan::Error>& error) override;
  void zorvanOnDeleteProgressesResult(const std::optional<zorvan::Error>& error) override;
  void zorvanOnGetAnalyticsWithConversionData(const zorvan::Value& conversionData) override;
  void zorvanOnShowWebStoreResult(const zorvan::Error& error) override;

 private:
  void hear(const std::string& callback, const std::string& detail);

  mutable std::mutex mutex_;
  std::map<std::string, int> heard_;
};

}  // namespace demo
