/*
 * Checks that the identifier manager without tracking records its calls in a journal at once but
 * reports to its listener later, through the main queue.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/standin/StandInJournal.h"
#include "support/NoTrackingIDFAManager.h"
#include "support/RuntimeFixture.h"

namespace zorvan {
namespace {

using ::testing::ElementsAre;


class StandInsTest : public testing::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    // The journal is reached through static functions, so it outlives a test; without clearing,
    // earlier calls would break the exact comparison below.
    StandInJournal::clear();
    container_->registerService<ZorvanIDFAManagerProtocol>(
        [](Container&) { return std::make_shared<testing::NoTrackingIDFAManager>(); });
  }
};

TEST_F(StandInsTest, TheConsentStandInRunsItsCheckAndReportsNoIdentifierOnTheMainQueue) {
  struct Listener : ZorvanIDFAManagerDelegate {
    // Notes the call apart from the error, so that a report without an error can be told from no
    // report.
    void idfaManagerChangedIDFA(const Value&, const std::optional<Error>& e) override {
      heard = true;
      error = e;
    }
    bool heard = false;
    std::optional<Error> error;
  };
  auto listener = std::make_shared<Listener>();
  auto idfa = container_->resolve<ZorvanIDFAManagerProtocol>();
  idfa->checkIDFA(true);
  idfa->initialize(listener);
  EXPECT_THAT(StandInJournal::calls(), ElementsAre("ZorvanIDFAManager.checkIDFA true", "ZorvanIDFAManager.initialize"));
  // Nothing may arrive inside initialize itself; the report waits until the main queue is drained.
  EXPECT_FALSE(listener->heard);
  drainMain();
  // No tracking on this device: the report carries no identifier and code 10.
  ASSERT_TRUE(listener->heard);
  ASSERT_TRUE(listener->error);
  EXPECT_EQ(listener->error->code(), 10);
}

}  // namespace
}  // namespace zorvan
