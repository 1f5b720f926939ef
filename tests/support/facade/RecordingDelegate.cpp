/*
 * Turns each callback of the game delegate into one line of text on a shared timeline, so a test
 * can check which callbacks came and in what order relative to other recorded events. Every
 * override reduces its arguments to a short string and hands it to add, which builds the entry and
 * appends it. Push messages are also kept as objects, because their entry carries only the id.
 */
#include "support/facade/RecordingDelegate.h"

#include <zorvan/ZorvanMessage.h>

namespace zorvan::testing {

// The parts are joined in a fixed order: callback, arguments, error code. With callback
// "zorvanOnInviteWithResult", no arguments and an error of code 7 the entry is
// "game.zorvanOnInviteWithResult error 7". Empty arguments add no extra space, so a test that
// compares whole entries must leave the space out too.
void RecordingDelegate::add(const std::string& callback, const std::string& arguments,
                            const std::optional<Error>& error) {
  std::string entry = "game." + callback;
  if (!arguments.empty()) entry += " " + arguments;
  if (error) entry += " error " + std::to_string(error->code());
  timeline_->add(std::move(entry));
}

void RecordingDelegate::zorvanOnAuthorizeWithResult(const std::optional<ZorvanToken>& result,
                                                    const std::optional<Error>& error) {
  // A token that has no access token is written as "-", which keeps it apart from a missing token,
  // which adds nothing.
  add("zorvanOnAuthorizeWithResult", result ? result->accessToken().value_or("-") : "", error);
}
void RecordingDelegate::zorvanOnLogout() { add("zorvanOnLogout", "", std::nullopt); }
void RecordingDelegate::zorvanOnInviteWithResult(const std::optional<std::string>& result,
                                                 const std::optional<Error>& error) {
  // A missing result and an empty string give the same entry here.
  add("zorvanOnInviteWithResult", result.value_or(""), error);
}
void RecordingDelegate::zorvanOnPurchaseProductWithResult(const std::shared_ptr<ZorvanPurchase>&,
                                                          const std::optional<Error>& error) {
  add("zorvanOnPurchaseProductWithResult", "", error);
}
void RecordingDelegate::zorvanOnPushMessageReceived(const std::shared_ptr<ZorvanMessage>& message) {
  // The pointer is stored even when it is null, so the list has one element per callback. The
  // entry then simply lacks an id.
  pushMessages.push_back(message);
  add("zorvanOnPushMessageReceived", message ? message->messageId().value_or("") : "", std::nullopt);
}
void RecordingDelegate::zorvanShouldPresentWithViewController(const std::shared_ptr<platform::ViewController>&) {
  add("zorvanShouldPresentWithViewController", "", std::nullopt);
}
void RecordingDelegate::zorvanOnRewardedInvite(const std::string& referrer) {
  add("zorvanOnRewardedInvite", referrer, std::nullopt);
}
void RecordingDelegate::zorvanOnInitializeResult(const std::optional<Error>& error) {
  add("zorvanOnInitializeResult", "", error);
}
void RecordingDelegate::zorvanOnRewardedInviteLinkRecipient(std::int64_t recipient, const std::string& event) {
  add("zorvanOnRewardedInviteLinkRecipient", std::to_string(recipient) + " " + event, std::nullopt);
}
void RecordingDelegate::zorvanOnGetProductsWithResult(
    const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>& result, const std::optional<Error>& error) {
  // An empty list is written as "0 products", while a missing list adds nothing, so the two can be
  // told apart.
  add("zorvanOnGetProductsWithResult", result ? std::to_string(result->size()) + " products" : "", error);
}
void RecordingDelegate::zorvanOnDeleteAccountResult(const std::optional<Error>& error) {
  add("zorvanOnDeleteAccountResult", "", error);
}
void RecordingDelegate::zorvanOnDeleteProgressesResult(const std::optional<Error>& error) {
  add("zorvanOnDeleteProgressesResult", "", error);
}
void RecordingDelegate::zorvanOnGetAnalyticsWithConversionData(const Value& conversionData) {
  add("zorvanOnGetAnalyticsWithConversionData", conversionData.dump(), std::nullopt);
}
void RecordingDelegate::zorvanOnGetAccountWithResult(const std::optional<ZorvanAccountData>& result,
                                                     const std::optional<Error>& error) {
  add("zorvanOnGetAccountWithResult", result ? std::to_string(result->userGameId()) : "", error);
}
void RecordingDelegate::zorvanOnShowWebStoreResult(const Error& error) {
  // The error is not optional in this callback, so its entry always ends with a code.
  add("zorvanOnShowWebStoreResult", "", error);
}
void RecordingDelegate::zorvanOnPurchaseXsollaResult(const std::optional<std::string>& result,
                                                     const std::optional<Error>& error) {
  add("zorvanOnPurchaseXsollaResult", result.value_or(""), error);
}

}  // namespace zorvan::testing
