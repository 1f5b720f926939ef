/*
 * Declares a delegate that a test hands over in place of a game's own and then reads back through
 * the timeline. The overrides share one private helper that writes the entries, and the timeline
 * is shared with whoever created it, so callbacks fall into the same sequence as other recorders'
 * entries. Received push messages are kept in a public list besides, for checks that need more
 * than the id.
 */
#pragma once

#include <memory>

#include <zorvan/ZorvanDelegate.h>

#include "support/facade/Timeline.h"

namespace zorvan::testing {

// The game's callback object in tests: each callback becomes a timeline entry
// "game.<callback> <arguments>", with the error code when there is one.
class RecordingDelegate : public ZorvanDelegate {
 public:
  // The timeline must not be null, since add uses it without a check.
  explicit RecordingDelegate(std::shared_ptr<Timeline> timeline) : timeline_(std::move(timeline)) {}

  void zorvanOnAuthorizeWithResult(const std::optional<ZorvanToken>& result, const std::optional<Error>& error) override;
  void zorvanOnLogout() override;
  void zorvanOnInviteWithResult(const std::optional<std::string>& result, const std::optional<Error>& error) override;
  void zorvanOnPurchaseProductWithResult(const std::shared_ptr<ZorvanPurchase>& result,
                                         const std::optional<Error>& error) override;
  void zorvanOnPushMessageReceived(const std::shared_ptr<ZorvanMessage>& message) override;
  void zorvanShouldPresentWithViewController(const std::shared_ptr<platform::ViewController>& viewController) override;
  void zorvanOnRewardedInvite(const std::string& referrer) override;
  void zorvanOnInitializeResult(const std::optional<Error>& error) override;
  void zorvanOnRewardedInviteLinkRecipient(std::int64_t recipient, const std::string& event) override;
  void zorvanOnGetProductsWithResult(const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>& result,
                                     const std::optional<Error>& error) override;
  void zorvanOnDeleteAccountResult(const std::optional<Error>& error) override;
  void zorvanOnDeleteProgressesResult(const std::optional<Error>& error) override;
  void zorvanOnGetAnalyticsWithConversionData(const Value& conversionData) override;
  void zorvanOnGetAccountWithResult(const std::optional<ZorvanAccountData>& result,
                                    const std::optional<Error>& error) override;
  void zorvanOnShowWebStoreResult(const Error& error) override;
  void zorvanOnPurchaseXsollaResult(const std::optional<std::string>& result, const std::optional<Error>& error) override;

  // The push messages heard, in order (read on the main thread, where they arrive).
  std::vector<std::shared_ptr<ZorvanMessage>> pushMessages;

 private:
  // Both empty arguments and a missing error are left out of the entry, so overrides pass "" and
  // std::nullopt for what their callback does not have.
  void add(const std::string& callback, const std::string& arguments, const std::optional<Error>& error);
  // Shared ownership keeps the timeline alive for callbacks that arrive after the test has dropped
  // its own pointer.
  std::shared_ptr<Timeline> timeline_;
};

}  // namespace zorvan::testing
