/*
 * Checks which addresses an opener accepts, and that a browser left running ties up none of the
 * shared executor's threads. The first test feeds a table of addresses to a recording opener and
 * compares the completion's answer, the recorded addresses and the log. The second puts its own
 * xdg-open script first in PATH and lets the real opener start it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/application/UrlOpener.h"
#include "platform/runtime/Executor.h"
#include "support/RuntimeFixture.h"
#include "support/TempDirectory.h"

namespace zorvan::testing {
namespace {

class UrlOpenerTest : public RuntimeFixture {};

TEST_F(UrlOpenerTest, OpensOnlyAbsoluteWebAddressesAndTheSettingsPage) {
  const struct {
    const char* address;
    const char* loggedScheme;  // none: opened
  } cases[] = {
      {"https://help.example.test/faq?lang=en", nullptr},
      {"HTTP://Example.test/", nullptr},
      {"app-settings:", nullptr},
      {"file:///etc/passwd", "file"},
      {"smb://server/share", "smb"},
      {"itms-apps://apps.example.test/app/id1", "itms-apps"},
      {"javascript:alert(1)", "javascript"},
      {"ftp://files.example.test/a", "ftp"},
      {"https:relative/path", "https"},
      {"http:///no-host", "http"},
      {"relative/path?token=secret", "none"},
      {"//host.example.test/no-scheme", "none"},
      {"-help", "none"},
      {"", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto opener = std::make_shared<platform::RecordingUrlOpener>();
    log_->clear();
    // Stays empty until the completion runs, which tells a call made inside open() from one
    // delivered by drainMain().
    std::optional<bool> heard;
    opener->open(c.address, [&](bool opened) { heard = opened; });
    EXPECT_FALSE(heard) << "the completion comes on the main queue";
    drainMain();
    ASSERT_TRUE(heard);
    EXPECT_EQ(*heard, c.loggedScheme == nullptr);
    EXPECT_EQ(opener->opened().size(), c.loggedScheme ? 0u : 1u);
    if (c.loggedScheme) {
      // The whole log is compared, so the refusal is one line with the scheme alone: for
      // "relative/path?token=secret" it ends in "none" and the token stays out of the log.
      EXPECT_EQ(log_->lines(),
                std::vector<std::string>{std::string("Zorvan error: refused to open an address with scheme ") +
                                         c.loggedScheme});
      EXPECT_FALSE(opener->open(c.address)) << "also without a completion";
    } else {
      EXPECT_TRUE(log_->lines().empty());
    }
  }
}

// Two links opened with a browser that stays open: the shared queues stay free for the skin's
// list load and everything else.
TEST_F(UrlOpenerTest, TheDesktopOpenerHoldsNoSharedThreadWhileTheBrowserStaysOpen) {
  TempDirectory dir;
  const std::string release = dir / "release";
  // Records its address, then stays open until the test lets it go (at most about 30 seconds).
  const std::string script = dir.write("bin/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + (dir / "opened") +
                                                           "'\nn=0\nwhile [ ! -e '" + release +
                                                           "' ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n");
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  // Copied into a string at once, because setenv may invalidate the pointer getenv returned.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Prepended, so the script is found before an installed xdg-open while sh and sleep stay
  // reachable.
  setenv("PATH", (dir.path() + "/bin:" + oldPath).c_str(), 1);
  // Runs on an early ASSERT return too. Declared after dir, it creates the release file while the
  // directory still exists, and the scripts leave their loop.
  struct Restore {
    std::string path, release;
    ~Restore() {
      setenv("PATH", path.c_str(), 1);
      std::ofstream(release).put('\n');
    }
  } restore{oldPath, release};

  platform::SystemUrlOpener opener;
  EXPECT_TRUE(opener.open("https://one.example.test/a;ls"));
  EXPECT_TRUE(opener.open("https://two.example.test/?q=$(id)"));
  std::atomic<int> ran{0};
  // The scripts wait at least 600 times 0.05 s, which is 30 s, so these tasks cannot finish within
  // 20 s merely because a browser closed.
  for (int i = 0; i < 4; ++i) platform::globalExecutor().post([&ran] { ++ran; });
  EXPECT_TRUE(runUntil([&] { return ran.load() == 4; }, std::chrono::seconds(20)));

  auto opened = [&] {
    std::ifstream in(dir / "opened");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // Either order passes, since the two scripts run as independent processes.
  EXPECT_TRUE(runUntil([&] { return opened() == "https://one.example.test/a;ls\nhttps://two.example.test/?q=$(id)\n" ||
                                    opened() == "https://two.example.test/?q=$(id)\nhttps://one.example.test/a;ls\n"; },
                       std::chrono::seconds(20)))
      << "each address reaches xdg-open as one argument, unread by the shell: " << opened();
}

}  // namespace
}  // namespace zorvan::testing
