// What the commerce commands cost the game's thread: getProduct (a lookup in the loaded product
// list, with 10 and with 1,000 products loaded) and purchaseProduct (which only hands the purchase
// to its task), each call timed on its own so that the median and the 99th percentile can be
// reported; a hash-map lookup of the same identifier among as many products is getProduct's
// baseline, and the same purchase copied through a plain lock-free hand-off to a worker is
// purchaseProduct's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <unordered_map>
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
#include "Goals.h"
#include "PlainHandOff.h"

namespace {

using namespace zorvan;

constexpr int kProducts = 1000;

// A game that counts the answers of the store road.
class ShopGame : public bench::CountingGame {
 public:
  std::atomic<int> productLists{0};
  std::atomic<int> purchases{0};
  void zorvanOnGetProductsWithResult(const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>& products,
                                     const std::optional<Error>&) override {
    if (products) ++productLists;
  }
  void zorvanOnPurchaseProductWithResult(const std::shared_ptr<ZorvanPurchase>&, const std::optional<Error>&) override {
    ++purchases;
  }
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

// Loads the first `count` products as the game's current list (the store's answer replaces the
// whole earlier list); false when the list did not arrive.
bool loadProducts(int count) {
  auto& s = shop();
  Value ids = Value::array();
  for (int i = 0; i < count; ++i) ids.push_back(productId(i));
  const int before = s.game->productLists;
  ZorvanSDK::getProducts(ids);
  return platform::RunLoop::main().runUntil([&] { return s.game->productLists > before; }, std::chrono::seconds(20)) &&
         ZorvanSDK::getProduct(productId(count - 1)) && !ZorvanSDK::getProduct(productId(count));
}

// The baseline: the same identifier looked up among as many products in a hash map, the product
// handed back as a shared pointer, as getProduct hands it.
void BM_HashMapLookupBaseline(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::unordered_map<std::string, std::shared_ptr<int>> products;
  for (int i = 0; i < count; ++i) products[productId(i)] = std::make_shared<int>(i);
  const std::string wanted = productId(count - 1);
  timeEachCall(state, [&] {
    auto it = products.find(wanted);
    std::shared_ptr<int> found = it == products.end() ? nullptr : it->second;
    benchmark::DoNotOptimize(found);
  });
  bench::keepBaseline("map p99 ns, " + std::to_string(count), state.counters["p99_ns"]);
}
BENCHMARK(BM_HashMapLookupBaseline)->Arg(10)->Arg(1000);

// The last product of the list, which a walk of the list would reach last.
void BM_GetProduct(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  if (!loadProducts(count)) state.SkipWithError("the products did not arrive");
  const std::string wanted = productId(count - 1);
  timeEachCall(state, [&] { benchmark::DoNotOptimize(ZorvanSDK::getProduct(wanted)); });
  bench::p99Goal(state, "getProduct, " + std::to_string(count) + " products", state.counters["p99_ns"],
                 bench::baselineOf("map p99 ns, " + std::to_string(count)), "a hash-map lookup", 1000);
}
BENCHMARK(BM_GetProduct)->Arg(10)->Arg(1000);

constexpr std::size_t kPurchases = 2000;

// What handing a purchase over must cost at least: the game's product, server id and properties
// copied and pushed to a worker of the library's scheduling class, timed in the same pattern.
void BM_PurchaseHandOffBaseline(benchmark::State& state) {
  struct Purchase {
    std::shared_ptr<ZorvanProduct> product;
    std::optional<std::string> serverId;
    std::optional<Value> properties;
  };
  auto product = std::make_shared<ZorvanProduct>(nullptr);
  const std::optional<std::string> serverId = "1";
  const std::optional<Value> properties = Value{{"placement", "shop"}, {"level", 12}};
  bench::PlainHandOff<Purchase> handOff;
  timeEachCall(state, [&] { handOff.push(Purchase{product, serverId, properties}); }, kPurchases);
  bench::keepBaseline("hand-off p99 ns", state.counters["p99_ns"]);
}
BENCHMARK(BM_PurchaseHandOffBaseline)->Iterations(kPurchases);

// The caller's part of a purchase; the purchases themselves run on their task meanwhile (after
// the first one, most are refused by the purchase-time window) and are waited for outside the clock.
void BM_PurchaseProduct(benchmark::State& state) {
  auto& s = shop();
  if (!loadProducts(kProducts)) state.SkipWithError("the products did not arrive");
  auto product = ZorvanSDK::getProduct(productId(0));
  if (!product) state.SkipWithError("the products did not arrive");
  const Value properties{{"placement", "shop"}, {"level", 12}};
  const int before = s.game->purchases;
  timeEachCall(state, [&] { ZorvanSDK::purchaseProduct(product, "1", properties); }, kPurchases);
  const int expected = before + static_cast<int>(state.iterations() + kPurchases);
  platform::RunLoop::main().runUntil([&] { return s.game->purchases >= expected; }, std::chrono::seconds(120));
  bench::p99Goal(state, "purchaseProduct", state.counters["p99_ns"], bench::baselineOf("hand-off p99 ns"),
                 "the purchase through a plain lock-free hand-off", 20'000);
}
BENCHMARK(BM_PurchaseProduct)->Iterations(kPurchases);

}  // namespace

ZORVAN_BENCH_MAIN()
