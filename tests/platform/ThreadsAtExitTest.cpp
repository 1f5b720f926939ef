#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/ChildProcess.h"
#include "support/RuntimeFixture.h"
#include "support/TempDirectory.h"
#include "support/TestApplication.h"

namespace zorvan {
namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ThreadsAtExitTest : public testing::RuntimeFixture {};

// Every thread the library started (the stores' writers, the log writer, the executors, the network
// watch, the HTTP worker with a TLS request still in flight) has ended before the exit handlers that
// run after the library's (those of OpenSSL and of the game) run.
TEST_F(ThreadsAtExitTest, NoThreadOfTheLibraryOutlivesItsExitHandler) {
  testing::TempDirectory scratch;
  testing::TestApplication app(Value{{"CFBundleIdentifier", "com.example.threads"}});
  const std::string report = scratch / "threads";
  auto child = testing::runChild({"exit-threads"}, {{"ZORVAN_APP_DIR", app.applicationDirectory()},
                                                    {"XDG_DATA_HOME", app.dataHome()},
                                                    {"ZORVAN_THREADS_REPORT", report}});
  ASSERT_TRUE(child.exited) << child.describe();
  ASSERT_EQ(child.status, 0) << child.describe();
  std::string left;
  std::istringstream names(readText(report));
  for (std::string name; std::getline(names, name);) {
    if (name.rfind("zorvan.", 0) == 0) left += name + " ";
  }
  EXPECT_EQ(left, "") << child.describe({report});
}

}  // namespace
}  // namespace zorvan
