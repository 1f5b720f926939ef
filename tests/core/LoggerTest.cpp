/*
 * Pins the exact line that ZorvanLogger writes for plain and error messages, by making one call
 * per case against an emptied log and comparing the single line left there.
 */
#include <gtest/gtest.h>

#include "core/logging/ZorvanLogger.h"
#include "support/RuntimeFixture.h"

namespace zorvan {
namespace {

class LoggerTest : public testing::RuntimeFixture {};

TEST_F(LoggerTest, LinesAreWrittenAsTheyStand) {
  ZorvanLogger logger;
  // A percent sign must come out as typed, so a message can't be used as a format string. The
  // hyphen before the code is a separator, which is why code -2000 ends in "kode--2000".
  struct Case {
    std::function<void()> write;
    std::string line;
  } cases[] = {
      {[&] { logger.verbose("sdk finish init"); }, "Zorvan sdk finish init"},
      {[&] { logger.verbose("100%s done %n %d"); }, "Zorvan 100%s done %n %d"},
      {[&] { logger.verboseError("Sdk is initializes", std::nullopt); }, "Zorvan error: Sdk is initializes"},
      {[&] { logger.verboseError("HTTP error", Error::make(9, "problems with an internet connection")); },
       "Zorvan error: HTTP error description-problems with an internet connection, kode-9"},
      {[&] { logger.verboseError("x", Error("other.domain", -2000)); },
       "Zorvan error: x description-The operation couldn't be completed. (other.domain error -2000.), kode--2000"},
  };
  for (const auto& c : cases) {
    log_->clear();
    c.write();
    ASSERT_EQ(log_->lines().size(), 1u);
    EXPECT_EQ(log_->lines().front(), c.line);
  }
}

}  // namespace
}  // namespace zorvan
