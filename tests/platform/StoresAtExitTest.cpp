/*
 * Runs a child process that is told to store 200 defaults and a token and then to end in one of
 * two ways, and afterwards reads both stores from this process. Nothing held in the child's memory
 * can help, so only what reached the files counts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/defaults/SqliteUserDefaults.h"
#include "support/ChildProcess.h"
#include "support/RuntimeFixture.h"
#include "support/TestApplication.h"

namespace zorvan::platform {
namespace {

// Writes made just before the game ends, in a process of its own: every one is on disk afterwards.
class StoresAtExitTest : public testing::RuntimeFixture {};

TEST_F(StoresAtExitTest, WritesJustBeforeTheProcessEndsAreAllOnDisk) {
  constexpr int kWrites = 200;
  for (const char* ending : {"exit", "terminate"}) {
    SCOPED_TRACE(ending);
    testing::TestApplication app(Value{{"CFBundleIdentifier", "com.example.stores"}});
    // The child's data home has to be the one that the paths below are built from.
    auto child = testing::runChild({"store", std::to_string(kWrites), ending},
                                   {{"ZORVAN_APP_DIR", app.applicationDirectory()}, {"XDG_DATA_HOME", app.dataHome()}});
    // An exit status means something only if the child ended by itself, not by a signal.
    ASSERT_TRUE(child.exited) << child.describe();
    EXPECT_EQ(child.status, 0) << child.describe();

    const std::string data = app.dataHome() + "/zorvan/com.example.stores";
    auto reopened = SqliteUserDefaults::open(data + "/UserDefaults.sqlite").defaults;
    int found = 0;
    // Adds one only when the key holds its own number, such as 17 under key17.
    for (int i = 0; i < kWrites; ++i) found += reopened->object("key" + std::to_string(i)) == Value(i);
    EXPECT_EQ(found, kWrites);
    reopened->close();
    std::ifstream token(data + "/secure/session_token");
    std::stringstream text;
    text << token.rdbuf();
    // The file must hold the last token whole: token-200.
    EXPECT_EQ(text.str(), "token-" + std::to_string(kWrites));
  }
}

}  // namespace
}  // namespace zorvan::platform
