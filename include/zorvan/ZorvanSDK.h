#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zorvan/Error.h>
#include <zorvan/Value.h>
#include <zorvan/ZorvanAccountData.h>
#include <zorvan/ZorvanToken.h>

namespace zorvan {

class ZorvanDelegate;
class ZorvanProduct;

namespace platform {
class Application;
struct OpenURLContext;
struct UserActivity;
enum class BackgroundFetchResult;
enum class InterfaceOrientationMask : std::uint64_t;
class Window;
}  // namespace platform

// The game's entry point into the library. Every operation but the error codes runs on one
// shared facade, created on first use. The game calls them on its main thread (the thread that
// runs the main queue); none of them throws.
class ZorvanSDK {
 public:
  // Start-up: reads the configuration, asks for the country and the parameter set, then answers
  // zorvanOnInitializeResult on the main queue. Without ZorvanClientId nothing is sent.
  static void initialize(const std::shared_ptr<ZorvanDelegate>& delegate);
  static bool isInitialized();

  // The application's and scenes' events, forwarded by the game.
  static bool didFinishLaunchingWithOptions(platform::Application& application, const std::optional<Value>& options);
  static void didReceiveRemoteNotification(const Value& payload,
                                           std::function<void(platform::BackgroundFetchResult)> completionHandler);
  static void sceneOpenUrl(const std::vector<platform::OpenURLContext>& contexts);
  static void sceneUserActivity(const platform::UserActivity& activity);
  static void sceneDidBecomeActive();
  static void sceneDidEnterBackground();
  static void sceneWillEnterForeground();
  static void sceneWillTerminate();
  // The orientations the game's windows may take, from ZorvanScreenLockHorizontal and
  // ZorvanScreenLockVertical; the window is not consulted.
  static platform::InterfaceOrientationMask supportedInterfaceOrientationsWithWindow(const platform::Window* window);

  // Sign-in: the licence agreement first when it still awaits acceptance.
  static void authorize();
  // Signs the player out; zorvanOnLogout follows on the main queue once it happened (offline or
  // before initialisation the refusal arrives through zorvanOnAuthorizeWithResult instead).
  static void logout();
  // The account screen when signed in, else the sign-in; the licence agreement first.
  static void showProfile();
  // Answered from memory on the caller's thread.
  static bool isLoggedIn();
  static std::optional<ZorvanToken> getToken();
  static std::optional<ZorvanAccountData> getAccountData();
  // Nothing happens without a stored session; the result arrives through zorvanOnDeleteAccountResult.
  static void deleteAccount();
  // The same for the game progress: zorvanOnDeleteProgressesResult, then zorvanOnLogout.
  static void deleteProgresses();

  // Tracks the game's own event: merged into the library's base properties and sent to every
  // analytics service (or kept until consent and network allow). Only queued on the caller's
  // thread. An event named "sdk_purchase" is the library's own and is ignored.
  static void analyticsTrackWithEvent(const std::string& event, const std::optional<Value>& values);

  // Loads the skin of that name from the skin service.
  static void updateSkins(const std::string& skinName);
  // A/B-test values from the configuration (the remote configuration first, then the parameter
  // set, then the Info.plist); the default when no source holds the key.
  static std::string ABTestGetString(const std::string& key, const std::string& defaultValue);
  static std::int64_t ABTestGetInteger(const std::string& key, std::int64_t defaultValue);
  static double ABTestGetNumber(const std::string& key, double defaultValue);
  static bool ABTestGetBool(const std::string& key, bool defaultValue);
  // Products and purchases. Results come through the delegate; getProduct answers from the last
  // product list. The purchase only queues a task on the caller's thread.
  static void getProducts(const std::optional<Value>& identifiers);
  static std::shared_ptr<ZorvanProduct> getProduct(const std::string& identifier);
  static void purchaseProduct(const std::shared_ptr<ZorvanProduct>& product, const std::optional<std::string>& serverId,
                              const std::optional<Value>& properties);
  static void restoreProducts();
  static void showWebStoreWithProperties(const Value& properties);
  // Asking for a review (each only while ZorvanAppReviewEnabled is on): the rate window once;
  // again while the player has not rated; every time.
  static void applicationReview();
  static void additionalApplicationReview();
  static void forcedApplicationReview();
  // The troubles dialog: the device identifier, the log upload and the help page.
  static void showTroublesDialog();

  // Diagnostics. crashLog and crashLogv add one line to the crash log that the next crash report
  // carries; neither reads the key or the text as a format, and crashLogv fills the game's format
  // only from the values given (a placeholder without a fitting value stays as written).
  // crashReportFatal does nothing. The trackSentry operations send an event, an error or an
  // exception to the error-reporting service off the caller's thread (nothing for none).
  static void crashReportFatal();
  static void crashLog(const std::string& key, const std::string& text);
  static void crashLogv(const std::string& format, const std::vector<Value>& arguments);
  static void trackSentryWithError(const std::optional<Error>& error);
  static void trackSentryWithEvent(const std::string& name, const std::optional<Value>& values);
  static void trackSentryWithException(std::exception_ptr exception);
  // Gives the calling thread, one of the game's own, a stack for the crash handler, so that a
  // stack overflow on it is reported like any other crash (the library's threads have one).
  // Call it first thing on each thread the game starts; any thread, at any time, also before
  // the launch hook. The stack is freed when the thread ends. Answers whether the thread has one.
  static bool prepareThreadForCrashReports();
  // Offers the captured log file to the player, or shows why the capture failed.
  static void sendLogs();

  // The library's error codes and domain. They need no initialisation and create nothing.
  static constexpr std::int64_t errorSnInitialized() { return 1; }
  static constexpr std::int64_t errorUnknown() { return 2; }
  static constexpr std::int64_t errorYandexLogin() { return 3; }
  static constexpr std::int64_t errorNotModel() { return 6; }
  static constexpr std::int64_t errorNotInitialized() { return 7; }
  static constexpr std::int64_t errorConnection() { return 9; }
  static constexpr std::int64_t errorCanceled() { return 10; }
  static constexpr std::int64_t errorInvalidToken() { return 12; }
  static constexpr std::int64_t errorPaymentTokenIsNill() { return 13; }
  static constexpr std::int64_t errorPaymentGetProductNotIds() { return 22; }
  static constexpr std::int64_t errorPaymentProcessing() { return 23; }
  static std::string errorDomain() { return kZorvanErrorDomain; }
};

}  // namespace zorvan
