// What the commerce commands cost the game's thread: getProduct (a lookup in the loaded product
// list) and purchaseProduct (which only hands the purchase to its task), each call timed on its own
// so that the median and the 99th percentile can be reported; a plain map lookup is the baseline.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanProduct.h>
#include <zorvan/ZorvanSDK.h>

#include "core/settings/ServiceAddresses.h"
#include "emulator/Emulator.h"
#include "platform/application/PropertyList.h"
#include "platform/runtime/RunLoop.h"

#include "CallTimes.h"
#include "GameWorld.h"

namespace {

using namespace zorvan;

constexpr int kProducts = 40;

// A game that counts the answers of the store road.
class ShopGame : public ZorvanDelegate {
 public:
  std::atomic<bool> initialized{false};
  std::atomic<int> productLists{0};
  std::atomic<int> purchases{0};
  void zorvanOnInitializeResult(const std::optional<Error>&) override { initialized = true; }
  void zorvanOnGetProductsWithResult(const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>& products,
                                     const std::optional<Error>&) override {
    if (products) ++productLists;
  }
  void zorvanOnPurchaseProductWithResult(const std::shared_ptr<ZorvanPurchase>&, const std::optional<Error>&) override {
    ++purchases;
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
};

std::string productId(int i) { return "product_" + std::to_string(i); }

// The emulator's store with the game's products, and a game launched and started against it.
struct Shop {
  emulator::Emulator emulator;
  std::filesystem::path root;
  std::shared_ptr<ShopGame> game = std::make_shared<ShopGame>();

  Shop() {
    platform::setLogSink(std::make_shared<bench::SilentSink>());
    platform::RunLoop::main().attachCurrentThread();
    std::vector<emulator::StoreService::Product> products;
    Value ids = Value::array();
    for (int i = 0; i < kProducts; ++i) {
      products.push_back({productId(i), "Product " + std::to_string(i), std::to_string(i) + ".99", "de_DE", true});
      ids.push_back(productId(i));
    }
    emulator.store().setProducts(products);
    emulator.start();
    emulator.parameters().setParameterSet("bench", Value::object());
    setServiceAddresses(ServiceAddresses::fromJson(emulator.settingsJson()));
    root = std::filesystem::temp_directory_path() / ("zorvan-bench-commerce-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "app");
    Value info{{"CFBundleIdentifier", "com.example.bench"}, {"ZorvanClientId", "bench-client"},
               {"ZorvanAppConfig", "bench"},           {"ZorvanBillingProductId", ids},
               {"ZorvanLogCollectorEnabled", false}};
    std::ofstream(root / "app" / "Info.plist") << *platform::serializePropertyList(info, platform::PropertyListFormat::xml);
    bench::launchGame((root / "app").string(), (root / "data").string());
    ZorvanSDK::initialize(game);
    platform::RunLoop::main().runUntil([&] { return game->initialized && game->productLists > 0; },
                                       std::chrono::seconds(20));
  }
  ~Shop() {
    ZorvanSDK::sceneDidEnterBackground();
    bench::endGame(emulator, root);
  }
};

Shop& shop() {
  static Shop s;
  return s;
}

void BM_MapLookupBaseline(benchmark::State& state) {
  std::map<std::string, std::shared_ptr<int>> products;
  for (int i = 0; i < kProducts; ++i) products[productId(i)] = std::make_shared<int>(i);
  const std::string wanted = productId(kProducts - 1);
  timeEachCall(state, [&] { benchmark::DoNotOptimize(products.find(wanted)->second); });
}
BENCHMARK(BM_MapLookupBaseline);

// The last product of the list: the lookup walks all of it.
void BM_GetProduct(benchmark::State& state) {
  shop();
  const std::string wanted = productId(kProducts - 1);
  if (!ZorvanSDK::getProduct(wanted)) state.SkipWithError("the products did not arrive");
  timeEachCall(state, [&] { benchmark::DoNotOptimize(ZorvanSDK::getProduct(wanted)); });
}
BENCHMARK(BM_GetProduct);

// The caller's part of a purchase; the purchases themselves run on their task meanwhile (after
// the first one, most are refused by the purchase-time window) and are waited for outside the clock.
constexpr std::size_t kPurchases = 2000;
void BM_PurchaseProduct(benchmark::State& state) {
  auto& s = shop();
  auto product = ZorvanSDK::getProduct(productId(0));
  if (!product) state.SkipWithError("the products did not arrive");
  const Value properties{{"placement", "shop"}, {"level", 12}};
  const int before = s.game->purchases;
  timeEachCall(state, [&] { ZorvanSDK::purchaseProduct(product, "1", properties); }, kPurchases);
  const int expected = before + static_cast<int>(state.iterations() + kPurchases);
  platform::RunLoop::main().runUntil([&] { return s.game->purchases >= expected; }, std::chrono::seconds(120));
}
BENCHMARK(BM_PurchaseProduct)->Iterations(kPurchases);

}  // namespace

BENCHMARK_MAIN();
