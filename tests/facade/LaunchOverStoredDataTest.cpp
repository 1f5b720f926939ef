#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>

#include <zorvan/ZorvanSDK.h>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "platform/capture/StandardStreamCapture.h"
#include "platform/defaults/SqliteUserDefaults.h"
#include "platform/secure/SecureStore.h"
#include "sdk/facade/FacadeTesting.h"
#include "support/EmulatorFixture.h"
#include "support/TestApplication.h"
#include "telemetry/analytics/ZorvanAnalytics.h"

namespace zorvan {
namespace {

using namespace std::chrono_literals;

void rawExec(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Launches of the whole library over what an earlier launch stored, as the game makes them.
class LaunchOverStoredDataTest : public testing::EmulatorFixture {
 protected:
  void TearDown() override {
    testing::resetFacade();
    platform::StandardStreamCapture::stop();
    if (auto store = standardStore()) store->close();
    platform::setStandardUserDefaults(nullptr);
    platform::setStandardSecureStore(nullptr);
    ::unsetenv("OS_ACTIVITY_DT_MODE");
    EmulatorFixture::TearDown();
  }
  static std::shared_ptr<platform::SqliteUserDefaults> standardStore() {
    return std::dynamic_pointer_cast<platform::SqliteUserDefaults>(platform::standardUserDefaults());
  }
  void launch() {
    container_ = std::make_shared<Container>();
    Container::setShared(container_);
    testing::installFreshFacade();
    ZorvanSDK::didFinishLaunchingWithOptions(*app_.application(), std::nullopt);
  }

  testing::TestApplication app_{Value{{"CFBundleIdentifier", "com.example.launch"}, {"ZorvanAppConfig", "launch"}}};
};

TEST_F(LaunchOverStoredDataTest, TheHookDoesNotWaitForAStoreAnotherConnectionHoldsLocked) {
  // The first launch: the player accepts the agreement and a large parameter set arrives, one
  // that switches log capture off (kept off here by the developer-mode variable until it has).
  Value set = Value::object();
  for (int i = 0; i < 20000; ++i) set["AbKey" + std::to_string(i)] = "value " + std::to_string(i);
  set["LogCollectorEnabled"] = "NO";
  emulator_.parameters().setParameterSet("launch", set);
  ::setenv("OS_ACTIVITY_DT_MODE", "YES", 1);
  launch();
  bool fetched = false;
  container_->resolve<ZorvanJsonConfigProtocol>()->fetch([&](const std::optional<Error>&) { fetched = true; });
  ASSERT_TRUE(waitFor(fetched, 60s));
  container_->resolve<ZorvanStorageDataProtocol>()->saveBool(true, "submit_button");
  testing::resetFacade();
  ASSERT_TRUE(standardStore()->synchronize());
  standardStore()->close();
  app_.relaunch();
  ::unsetenv("OS_ACTIVITY_DT_MODE");

  // The next launch, while another connection keeps the loader from reading the database.
  const std::string path = app_.application()->dataDirectoryPath() + "/UserDefaults.sqlite";
  rawExec(path, "PRAGMA journal_mode=DELETE");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  launch();
  // The hook has returned and the store has still read nothing of the database.
  auto store = standardStore();
  EXPECT_FALSE(store->isLoaded());
  EXPECT_FALSE(platform::StandardStreamCapture::active()) << "the stored set's switch";
  EXPECT_TRUE(container_->resolve<ZorvanAnalytics>()->eulaAccepted()) << "the stored agreement";
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  EXPECT_TRUE(runUntil([&] { return store->isLoaded(); }, 30s));
  EXPECT_EQ(ZorvanSDK::ABTestGetString("AbKey19999", ""), "value 19999");
}

}  // namespace
}  // namespace zorvan
