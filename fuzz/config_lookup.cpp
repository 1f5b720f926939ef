// Any JSON value as the downloaded parameter set (and as the property list), fetched and stored as
// the library does, then read back by every typed lookup under its own keys and the usual ones.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ConfigSourceFakes.h"
#include "core/config/ZorvanJsonConfig.h"
#include "core/container/Container.h"
#include "core/storage/ZorvanStorageData.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/json/BoundedJson.h"
#include "platform/runtime/RunLoop.h"
#include "platform/secure/FakeSecureStore.h"
#include "support/DiscardLogSink.h"

namespace {

using namespace zorvan;

// The container's factories capture this object's address and hand out its shared fakes, so it
// must neither move nor die while the container is in use. The static instance below meets that,
// and lets each run reach the very fakes the library resolves.
struct World {
  World() {
    platform::setLogSink(std::make_shared<fuzzing::DiscardLogSink>());
    auto container = std::make_shared<Container>();
    container->registerService<ZorvanConfigFirebaseProtocol>([this](Container&) { return remote; });
    container->registerService<ZorvanStorageDataProtocol>([this](Container&) { return storage; });
    container->registerService<ZorvanBundleProtocol>([this](Container&) { return bundle; });
    container->registerService<ZorvanHttpConnectionProtocol>([this](Container&) { return connection; });
    Container::setShared(container);
  }
  std::shared_ptr<testing::FakeRemoteConfig> remote = std::make_shared<testing::FakeRemoteConfig>();
  std::shared_ptr<testing::PlistBundle> bundle = std::make_shared<testing::PlistBundle>();
  std::shared_ptr<testing::FakeConnection> connection = std::make_shared<testing::FakeConnection>();
  std::shared_ptr<ZorvanStorageData> storage = std::make_shared<ZorvanStorageData>(
      std::make_shared<platform::MemoryUserDefaults>(), std::make_shared<platform::FakeSecureStore>());
};

// Reads one key as each type in turn, whatever is stored there, so the mismatched conversions and
// the fallbacks run too.
void lookUp(ZorvanJsonConfig& config, const std::string& key) {
  (void)config.getString(key);
  (void)config.getString(key, "default");
  (void)config.getInteger(key, -1);
  (void)config.getNumber(key, -1.5);
  (void)config.getBool(key);
  (void)config.getBool(key, true);
  (void)config.getArray(key);
  (void)config.getDictionary(key);
  (void)config.checkJsonWithBool(key, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  auto parameters = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parameters) return 0;

  // The bundle needs an object, since assigning by string key throws on an array or a scalar. The
  // input [1] therefore leaves a property list holding just the key set on the next line.
  world.bundle->plist = parameters->is_object() ? *parameters : Value::object();
  world.bundle->plist["ZorvanAppConfig"] = "fuzz";
  // The fakes outlive a run, so texts left by an earlier input would make a result depend on the
  // order of inputs.
  world.remote->texts.clear();
  // nlohmann objects iterate in key order, and only the first entry is looked at: {"b":1,"a":"x"}
  // sets a to x, while {"a":1,"b":"x"} sets nothing.
  if (parameters->is_object() && !parameters->empty() && parameters->begin()->is_string()) {
    world.remote->set(parameters->begin().key(), parameters->begin()->get<std::string>());
  }
  ZorvanJsonConfig config;
  world.connection->requests.clear();
  config.fetch([](const std::optional<Error>&) {});
  // The fake only records requests, so the fetch gets its answer here: the whole input, without an
  // error.
  for (auto& request : world.connection->requests) {
    if (request.result) request.result(*parameters, std::nullopt);
  }
  // Drops the answered requests with their callbacks, which the static fake would otherwise keep
  // beyond this run's config.
  world.connection->requests.clear();
  platform::RunLoop::main().runOnce();  // whatever the fetch handed to the main queue

  std::vector<std::string> keys = {"ZorvanDevMode", "ZorvanClientId", "ZorvanSkinName", "ZorvanAppConfig", "Zorvan", ""};
  if (parameters->is_object()) {
    // Caps the work for large objects: at most eight keys, each also tried with the prefix, join
    // the six fixed ones, giving 22 lookups. A key DevMode is thus read as ZorvanDevMode too.
    int taken = 0;
    for (const auto& [key, value] : parameters->items()) {
      if (++taken > 8) break;
      keys.push_back(key);
      keys.push_back("Zorvan" + key);
    }
  }
  for (const auto& key : keys) lookUp(config, key);
  return 0;
}
