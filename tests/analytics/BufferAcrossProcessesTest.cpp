#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <future>
#include <map>

#include "core/logging/ZorvanLogger.h"
#include "core/storage/ZorvanStorageData.h"
#include "platform/defaults/SqliteUserDefaults.h"
#include "support/ChildProcess.h"
#include "support/RuntimeFixture.h"
#include "support/TempDirectory.h"
#include "support/TestApplication.h"
#include "telemetry/analytics/ZorvanAnalyticsBuffer.h"

namespace zorvan {
namespace {

using ::testing::IsSupersetOf;

// Games whose events wait in the buffer (a fresh installation: the licence is not accepted yet),
// each a process of its own over the test's data directory; what they leave is read afterwards as
// the next launch reads it.
class BufferAcrossProcessesTest : public testing::RuntimeFixture {
 protected:
  testing::ChildExit game(const std::string& name, int events, const std::string& ending,
                          const std::optional<std::string>& barrier = std::nullopt) {
    return testing::runChild({"analytics", name, std::to_string(events), ending},
                             {{"ZORVAN_APP_DIR", app_.applicationDirectory()},
                              {"XDG_DATA_HOME", app_.dataHome()},
                              {"ZORVAN_SETTINGS", std::nullopt},
                              {"ZORVAN_BARRIER_DIR", barrier}});
  }
  // The buffer as the next launch finds it: event name -> properties.
  std::map<std::string, Value> buffered() {
    container_->registerService<ZorvanLoggerProtocol>([](Container&) { return std::make_shared<ZorvanLogger>(); });
    auto defaults = platform::SqliteUserDefaults::open(app_.dataHome() + "/zorvan/com.example.buffer/UserDefaults.sqlite").defaults;
    std::map<std::string, Value> out;
    {
      ZorvanAnalyticsBuffer buffer(std::make_shared<ZorvanStorageData>(defaults));
      for (const auto& event : buffer.bufferedEvents()) {
        EXPECT_TRUE(event.trackedAt) << event.name;
        out[event.name] = event.properties;
      }
    }
    defaults->close();
    return out;
  }
  static std::vector<std::string> names(const std::map<std::string, Value>& events) {
    std::vector<std::string> out;
    for (const auto& [name, properties] : events) out.push_back(name);
    return out;
  }

  testing::TestApplication app_{Value{{"CFBundleIdentifier", "com.example.buffer"}}};
};

TEST_F(BufferAcrossProcessesTest, TheTerminationHookHandsWhatWaitsForTheFanOutToTheBuffer) {
  auto child = game("level", 1000, "terminate");
  ASSERT_TRUE(child.exited) << child.output;
  ASSERT_EQ(child.status, 0) << child.output;
  const auto events = buffered();
  ASSERT_TRUE(events.count("sdk_app_closed")) << ::testing::PrintToString(names(events));
  // Every event tracked before it went through the fan-out: the latest of each name is kept.
  for (int k = 0; k < 10; ++k) EXPECT_EQ(events.at("level_" + std::to_string(k))["i"], 990 + k);
  EXPECT_FALSE(log_->contains("unreadable"));
}

TEST_F(BufferAcrossProcessesTest, TwoProcessesOverOneDataDirectoryKeepEachOthersEvents) {
  testing::TempDirectory barrier;
  auto first = std::async(std::launch::async, [&] { return game("alpha", 200, "terminate", barrier.path()); });
  auto second = std::async(std::launch::async, [&] { return game("beta", 200, "terminate", barrier.path()); });
  for (auto* child : {&first, &second}) {
    auto exit = child->get();
    ASSERT_TRUE(exit.exited && exit.status == 0) << exit.output;
  }
  std::vector<std::string> expected;
  for (const char* name : {"alpha", "beta"}) {
    for (int k = 0; k < 10; ++k) expected.push_back(name + std::string("_") + std::to_string(k));
  }
  EXPECT_THAT(names(buffered()), IsSupersetOf(expected));
}

TEST_F(BufferAcrossProcessesTest, AGameKilledWhileItBuffersLeavesOnlyWholeEntries) {
  for (const int after : {0, 300, 3000}) {
    SCOPED_TRACE(after);
    auto child = game("k" + std::to_string(after), 2000, "kill:" + std::to_string(after));
    ASSERT_FALSE(child.exited) << child.output;
    ASSERT_EQ(child.signal, SIGKILL) << child.output;
    for (const auto& [name, properties] : buffered()) {
      // An entry is the event's properties as tracked: its number matches its name.
      const auto suffix = name.substr(name.rfind('_') + 1);
      ASSERT_TRUE(properties.contains("i")) << name;
      EXPECT_EQ(std::to_string(properties["i"].get<int>() % 10), suffix) << name;
    }
  }
  EXPECT_FALSE(log_->contains("unreadable"));
}

}  // namespace
}  // namespace zorvan
