// The purchase modes of the test's game process:
//
//   zorvan_test_child purchase <product> <server id> <journal>   buys the product once the shop is open
//   zorvan_test_child resume <journal>                            only starts, as a game relaunched
//
// Either runs until the store's queue holds nothing of this process and the game heard what it
// waited for. Every purchase result the game hears is appended to the journal ("success <store
// transaction> <service transaction>" or "failure <domain> <code>"), so that a test counts them
// across processes. With ZORVAN_KILL_AT set, the process kills itself (SIGKILL) when the library
// passes that step; ZORVAN_CHILD_PID_FILE receives the process id, for a test that kills it from
// outside.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanProduct.h>
#include <zorvan/ZorvanPurchase.h>
#include <zorvan/ZorvanSDK.h>

#include "platform/application/Application.h"
#include "platform/http/HttpClient.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/StepProbe.h"
#include "platform/store/PaymentQueue.h"

namespace {

using namespace zorvan;

void append(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string text = line + "\n";
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);
}

const char* killStep() {
  static const char* step = std::getenv("ZORVAN_KILL_AT");
  return step;
}

void killAtStep(const char* step) {
  if (killStep() && std::strcmp(step, killStep()) == 0) ::kill(::getpid(), SIGKILL);
}

class ShopGame : public ZorvanDelegate {
 public:
  explicit ShopGame(std::string journal) : journal_(std::move(journal)) {}
  std::atomic<bool> initialized{false};
  std::atomic<int> productLists{0};
  std::atomic<int> results{0};

  void zorvanOnInitializeResult(const std::optional<Error>&) override { initialized = true; }
  void zorvanOnGetProductsWithResult(const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>& products,
                                     const std::optional<Error>&) override {
    if (products) ++productLists;
  }
  void zorvanOnPurchaseProductWithResult(const std::shared_ptr<ZorvanPurchase>& purchase,
                                         const std::optional<Error>& error) override {
    if (purchase) {
      auto transaction = purchase->appStoreTransaction();
      append(journal_, "success " + (transaction ? transaction->transactionIdentifier.value_or("-") : "-") + " " +
                           std::to_string(purchase->transactionId().value_or(0)));
    } else {
      append(journal_, "failure " + (error ? error->domain() + " " + std::to_string(error->code()) : "-"));
    }
    ++results;
  }
  void zorvanOnAuthorizeWithResult(const std::optional<ZorvanToken>&, const std::optional<Error>&) override {}
  void zorvanOnLogout() override {}
  void zorvanOnInviteWithResult(const std::optional<std::string>&, const std::optional<Error>&) override {}
  void zorvanOnPushMessageReceived(const std::shared_ptr<ZorvanMessage>&) override {}
  void zorvanShouldPresentWithViewController(const std::shared_ptr<platform::ViewController>&) override {}
  void zorvanOnRewardedInvite(const std::string&) override {}
  void zorvanOnRewardedInviteLinkRecipient(std::int64_t, const std::string&) override {}
  void zorvanOnDeleteAccountResult(const std::optional<Error>&) override {}
  void zorvanOnDeleteProgressesResult(const std::optional<Error>&) override {}
  void zorvanOnGetAnalyticsWithConversionData(const Value&) override {}
  void zorvanOnGetAccountWithResult(const std::optional<ZorvanAccountData>&, const std::optional<Error>&) override {}
  void zorvanOnShowWebStoreResult(const Error&) override {}
  void zorvanOnPurchaseXsollaResult(const std::optional<std::string>&, const std::optional<Error>&) override {}

 private:
  std::string journal_;
};

// Turns of the main queue until done() holds once the store has nothing left to do (bounded).
bool settle(const std::function<bool()>& done) {
  auto& loop = platform::RunLoop::main();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (std::chrono::steady_clock::now() < deadline) {
    platform::store::PaymentQueue::defaultQueue()->waitIdle();
    loop.runFor(std::chrono::milliseconds(30));
    if (done() && platform::store::PaymentQueue::defaultQueue()->transactions().empty()) {
      // Once more: whatever the last turn handed to the store is over too.
      platform::store::PaymentQueue::defaultQueue()->waitIdle();
      loop.runFor(std::chrono::milliseconds(30));
      if (platform::store::PaymentQueue::defaultQueue()->transactions().empty()) return true;
    }
  }
  return false;
}

}  // namespace

// Answers the process's exit status: 0 when it settled.
int runPurchaseGame(int argc, char** argv) {
  const std::string mode = argv[1];
  if ((mode == "purchase" && argc != 5) || (mode == "resume" && argc != 3)) return 2;
  if (const char* pidFile = std::getenv("ZORVAN_CHILD_PID_FILE")) append(pidFile, std::to_string(::getpid()));
  platform::setStepWatcher(&killAtStep);
  auto application = platform::Application::current();
  platform::RunLoop::main().attachCurrentThread();
  ZorvanSDK::didFinishLaunchingWithOptions(*application, std::nullopt);
  auto game = std::make_shared<ShopGame>(argv[argc - 1]);
  ZorvanSDK::initialize(game);
  if (!platform::RunLoop::main().runUntil([&] { return game->initialized && game->productLists > 0; },
                                          std::chrono::seconds(30))) {
    return 5;
  }
  bool settled = false;
  if (mode == "purchase") {
    auto product = ZorvanSDK::getProduct(argv[2]);
    if (!product) return 6;
    ZorvanSDK::purchaseProduct(product, argv[3], Value{{"placement", "kill table"}});
    settled = settle([&] { return game->results > 0; });
  } else {
    settled = settle([] { return true; });
  }
  platform::shutdownHttpClient();
  return settled ? 0 : 7;
}
