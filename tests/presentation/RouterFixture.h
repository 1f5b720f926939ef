#pragma once

#include <map>
#include <memory>
#include <string>

#include "auth/social/ZorvanSNManager.h"
#include "core/logging/ZorvanLogger.h"
#include "core/standin/StandInJournal.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "presentation/skin/ZorvanSkinManager.h"
#include "sdk/router/ZorvanRouter.h"
#include "support/FakeJsonConfig.h"
#include "support/screens/FakeSocialAdapters.h"
#include "support/screens/RecordingAuthorizeService.h"
#include "support/ui/FakeBundle.h"
#include "support/ui/UiFixture.h"
#include "support/RecordingAnalytics.h"
#include "support/facade/Timeline.h"
#include "telemetry/analytics/ZorvanAnalytics.h"
#include "support/NoTrackingIDFAManager.h"

namespace zorvan::testing {

// Values kept in memory; each write also notes how many stand-in calls came before it.
class MemoryStorage final : public ZorvanStorageDataProtocol {
 public:
  std::map<std::string, Value> values;
  // Lets a test prove order between a write and a journalled call. A write made after two calls
  // notes 2, so any call at index 2 or later came after it. Writing the key again replaces the
  // number.
  std::map<std::string, std::size_t> journalSizeAtWrite;
  std::optional<ZorvanToken> token;

  // Every typed save ends here, so all of them share one key space and a later save replaces an
  // earlier one, whatever its type.
  void put(const std::string& key, Value v) {
    values[key] = std::move(v);
    journalSizeAtWrite[key] = StandInJournal::calls().size();
  }
  void saveDictionary(const Value& v, const std::string& key) override { put(key, v); }
  void saveArray(const Value& v, const std::string& key) override { put(key, v); }
  void saveString(const std::string& v, const std::string& key) override { put(key, v); }
  void saveBool(bool v, const std::string& key) override { put(key, v); }
  void saveDouble(double v, const std::string& key) override { put(key, v); }
  void saveNSInteger(std::int64_t v, const std::string& key) override { put(key, v); }
  void saveInt64(std::int64_t v, const std::string& key) override { put(key, v); }
  std::int64_t loadInt64(const std::string& key) override { return get(key).value_or(0).get<std::int64_t>(); }
  // A missing key and a value that is not a string both give no result, unlike the numeric loads,
  // which turn a missing key into 0.
  std::optional<std::string> loadString(const std::string& key) override {
    auto v = get(key);
    return v && v->is_string() ? std::optional(v->get<std::string>()) : std::nullopt;
  }
  double loadDouble(const std::string& key) override { return get(key).value_or(0.0).get<double>(); }
  std::int64_t loadNSInteger(const std::string& key) override { return loadInt64(key); }
  bool loadBool(const std::string& key) override { return get(key).value_or(false).get<bool>(); }
  std::optional<Value> loadDictionary(const std::string& key) override { return get(key); }
  std::optional<Value> loadArray(const std::string& key) override { return get(key); }
  // The map is sorted, so keys sharing the prefix lie side by side: the walk starts at the first
  // key not below it and stops at the first that does not begin with it. With keys "a.1", "a.2"
  // and "b", the prefix "a." visits two. Values that are not objects are skipped, and an empty
  // prefix visits everything.
  std::vector<std::pair<std::string, Value>> loadDictionaries(const std::string& prefix) override {
    std::vector<std::pair<std::string, Value>> out;
    for (auto it = values.lower_bound(prefix); it != values.end() && it->first.rfind(prefix, 0) == 0; ++it) {
      if (it->second.is_object()) out.emplace_back(*it);
    }
    return out;
  }
  // Only the value goes; the journal size noted for the key stays readable.
  void removeObjectForKeyDefaults(const std::string& key) override { values.erase(key); }
  void removeObject(const std::string& key) override { values.erase(key); }
  void saveTokenToDefaults(const std::optional<ZorvanToken>& t) override { token = t; }
  std::optional<ZorvanToken> loadTokenFromDefaults() override { return token; }
  // Account data is dropped, and loading it gives none even straight after a save.
  void saveAccountDataToDefaults(const std::optional<ZorvanAccountData>&) override {}
  std::optional<ZorvanAccountData> loadAccountDataFromDefaults() override { return std::nullopt; }

 private:
  std::optional<Value> get(const std::string& key) {
    auto found = values.find(key);
    return found == values.end() ? std::nullopt : std::optional(found->second);
  }
};

// A game on screen and a router with its collaborators: a bundle with the texts a test gives it,
// configuration, storage in memory, the analytics and consent stand-ins, and the real logger.
class RouterFixture : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    StandInJournal::clear();
    bundle_ = std::make_shared<FakeBundle>();
    config_ = std::make_shared<FakeJsonConfig>();
    storage_ = std::make_shared<MemoryStorage>();
    // The factory captures the pointer, not the fixture, so each resolve returns the object held
    // in bundle_, and what a test changes there is seen by the code using the service.
    // Configuration and storage work alike.
    container_->registerService<ZorvanBundleProtocol>([b = bundle_](Container&) { return b; });
    container_->registerService<ZorvanJsonConfigProtocol>([c = config_](Container&) { return c; });
    container_->registerService<ZorvanStorageDataProtocol>([s = storage_](Container&) { return s; });
    container_->registerService<ZorvanLoggerProtocol>([](Container&) { return std::make_shared<ZorvanLogger>(); });
    container_->registerService<ZorvanIDFAManagerProtocol>(
        [](Container&) { return std::make_shared<testing::NoTrackingIDFAManager>(); });
    container_->registerService<ZorvanAnalytics>([calls = analyticsCalls_](Container&) {
      return std::make_shared<RecordingAnalytics>([calls](const std::string& call) { calls->add(call); });
    });
    container_->registerService<ZorvanAuthorizeServiceProtocol>([](Container&) {
      return std::make_shared<RecordingAuthorizeService>(std::make_shared<std::vector<std::string>>());
    });
    container_->registerService<ZorvanSkinManager>([](Container&) { return std::make_shared<ZorvanSkinManager>(); });
    container_->registerService<ZorvanSNManager>([](Container&) { return std::make_shared<ZorvanSNManager>(); });
    FakeSocialAdapters().registerIn(*container_);
    container_->registerService<ZorvanRouterProtocol>([](Container&) { return std::make_shared<ZorvanRouter>(); });
    // Resolved after every registration above, so that collaborators can be found whenever the
    // router asks for them. The unchecked cast holds because the factory just registered makes a
    // ZorvanRouter.
    router_ = std::static_pointer_cast<ZorvanRouter>(container_->resolve<ZorvanRouterProtocol>());
  }

  void TearDown() override {
    router_.reset();
    // Work still queued runs while the window and container of the base fixture exist. The journal
    // is cleared afterwards, so calls made by that work do not reach the next test.
    drainMain();
    StandInJournal::clear();
    UiFixture::TearDown();
  }

  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& call : analyticsCalls_->entries()) {
      // The prefix is 11 characters long with its space, so "trackEvent sdk_eula_read" yields
      // "sdk_eula_read". Other analytics calls are left out.
      if (call.rfind("trackEvent ", 0) == 0) out.push_back(call.substr(11));
    }
    return out;
  }

  // The view the top screen shows, as its type.
  template <class V>
  std::shared_ptr<V> topView() {
    auto screen = topScreen();
    return screen ? screen->rootViewAs<V>() : nullptr;
  }

  // Created with the fixture object and not in SetUp, so a test that runs SetUp a second time
  // keeps the earlier entries.
  std::shared_ptr<Timeline> analyticsCalls_ = std::make_shared<Timeline>();
  std::shared_ptr<FakeBundle> bundle_;
  std::shared_ptr<FakeJsonConfig> config_;
  std::shared_ptr<MemoryStorage> storage_;
  std::shared_ptr<ZorvanRouter> router_;
};

}  // namespace zorvan::testing
