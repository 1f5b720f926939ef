/*
 * Kills a game process with SIGKILL in the middle of a purchase, starts a second one over the same
 * data and checks that the two together charge, credit and report once. The emulator lives in the
 * test process, so its store and billing records outlast the killed child. The kill comes either
 * from a step name passed in the child's environment or from an observer of the emulator's
 * requests. Children leave their outcomes in a journal file, which the test compares with the
 * emulator's records. A last test runs two children at the same time, with no kill.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "commerce/CommerceFixture.h"
#include "support/ChildProcess.h"
#include "support/EmulatorFixture.h"
#include "support/TempDirectory.h"
#include "support/TestApplication.h"

namespace zorvan {
namespace {

using emulator::Fault;

constexpr const char* kBundle = "com.example.kill";

// A file that cannot be opened gives no lines, so a journal nobody wrote reads as a game that
// heard nothing.
std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A game in processes of its own (tests/child), over one data directory and one store: killed
// with SIGKILL at a step of a purchase, then started again.
class KillTableTest : public testing::EmulatorFixture {
 public:
  // Kills the game process named last in the pid file, from the emulator's thread, when the request
  // arrives (the service then does its work: its answer is lost with the process), unless the fault
  // answers instead.
  void killGameOn(const std::string& path, const std::optional<Fault>& fault = std::nullopt) {
    // One use only: a later request to this path gets the service's real answer.
    if (fault) {
      Fault once = *fault;
      once.times = 1;
      emulator_.setFault(path, once);
    }
    // The flag sits behind a shared pointer because a std::function must be copyable, and its
    // copies have to share one flag. The path is compared first, so requests to other paths do not
    // use up the single kill.
    emulator_.setRequestObserver([this, path, done = std::make_shared<std::atomic<bool>>(false)](const emulator::Request& r) {
      if (r.path != path || done->exchange(true)) return;
      // Read when the request arrives, since the observer is set before the child starts and there
      // is no pid to know yet.
      auto pids = linesOf(pidFile());
      if (!pids.empty()) ::kill(std::stoi(pids.back()), SIGKILL);
    });
  }

 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    emulator_.store().setProducts({{"gems_100", "100 gems", "0.99", "en_US", true},
                                   {"gems_500", "500 gems", "4.49", "de_DE", true}});
    // The set's name has to match ZorvanAppConfig below.
    emulator_.parameters().setParameterSet("kill", Value::object());
    app_ = std::make_unique<testing::TestApplication>(
        Value{{"CFBundleIdentifier", kBundle},
              {"ZorvanClientId", "kill-client"},
              {"ZorvanAppConfig", "kill"},
              {"ZorvanDevMode", true},
              {"ZorvanLogCollectorEnabled", false},
              {"ZorvanBillingProductId", Value::array({"gems_100", "gems_500"})}});
    settingsPath_ = scratch_.write("settings.json", emulator_.settingsJson().dump());
  }
  void TearDown() override {
    // The observer captures this and runs on the emulator's thread, so it is removed before the
    // members go.
    emulator_.setRequestObserver(nullptr);
    app_.reset();
    EmulatorFixture::TearDown();
  }

  // Each call passes the same directories, settings and pid file, which is what makes a second
  // child continue the first one's data. Two threads may be in here at once, so it must not change
  // members.
  testing::ChildExit runGame(const std::vector<std::string>& arguments, const std::optional<std::string>& killAt = {}) {
    return testing::runChild(arguments, {{"ZORVAN_APP_DIR", app_->applicationDirectory()},
                                         {"XDG_DATA_HOME", app_->dataHome()},
                                         {"ZORVAN_SETTINGS", settingsPath_},
                                         {"ZORVAN_KILL_AT", killAt},
                                         {"ZORVAN_CHILD_PID_FILE", pidFile()}});
  }
  std::string pidFile() const { return scratch_ / "pids"; }
  std::string journal() const { return scratch_ / "journal"; }
  std::string serviceId(const std::string& storeTransaction) const {
    for (const auto& t : emulator_.billing().transactions()) {
      if (t.storeTransactionId == storeTransaction) return std::to_string(t.id);
    }
    // Real ids are numbers, so this word cannot be mistaken for one in the journal comparison.
    return "none";
  }

  // Holds the settings, the pid file and the journals for the whole test, so the relaunched child
  // finds the journal of the killed one.
  testing::TempDirectory scratch_;
  std::unique_ptr<testing::TestApplication> app_;
  std::string settingsPath_;
};

// A row sets either killAt or arrange. The arrange functions call killGameOn from outside the
// class, so it has to be public.
struct Step {
  const char* name;
  std::optional<const char*> killAt;  // a step of the library, in the game's own process
  std::function<void(KillTableTest&)> arrange;  // or a kill from outside
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Step;
// failures then show the row's name.
void PrintTo(const Step& step, std::ostream* os) { *os << step.name; }

// Kept apart from KillTableTest so that the plain TEST_F below can use that fixture without a
// parameter.
class KillTableRow : public KillTableTest, public ::testing::WithParamInterface<Step> {};

TEST_P(KillTableRow, ThePurchaseIsCreditedOnceToItsServerAndReportedOnceAcrossBothProcesses) {
  const Step& step = GetParam();
  if (step.arrange) step.arrange(*this);
  auto killed = runGame({"purchase", "gems_500", "42", journal()}, step.killAt.value_or(""));
  // A child that ran to its end never reached the step, and the row would prove nothing about a
  // kill.
  ASSERT_FALSE(killed.exited) << killed.output;
  ASSERT_EQ(killed.signal, SIGKILL) << killed.output;
  // The relaunched game must meet a store and a billing service that work normally.
  emulator_.setRequestObserver(nullptr);
  emulator_.clearFaults();

  auto relaunched = runGame({"resume", journal()});
  ASSERT_TRUE(relaunched.exited && relaunched.status == 0) << relaunched.output;

  const auto purchases = emulator_.store().purchases();
  // Exactly one charge also where the first process died before sending the payment: there it is
  // the second process that sends it.
  ASSERT_EQ(purchases.size(), 1u) << "charged " << purchases.size() << " times";
  const std::string storeTransaction = purchases[0].transactionId;
  EXPECT_EQ(emulator_.billing().credits(storeTransaction), 1);
  for (const auto& t : emulator_.billing().transactions()) {
    if (t.storeTransactionId != storeTransaction) continue;
    EXPECT_EQ(testing::fieldOf(t.body, "server_id"), "42");
  }
  // Both processes are given the same journal, so the whole file is compared. With store
  // transaction T1 and service id 5 it must hold the single line "success T1 5"; a repeated
  // success or an added error line fails.
  EXPECT_EQ(linesOf(journal()), std::vector<std::string>{"success " + storeTransaction + " " + serviceId(storeTransaction)});
  EXPECT_TRUE(emulator_.store().unfinished(kBundle).empty());
}

// The rows follow the course of a purchase, from the saved payment to the saved finish.
INSTANTIATE_TEST_SUITE_P(
    EachStepOfAPurchase, KillTableRow,
    ::testing::Values(
        Step{"payment kept, not sent", "store.payment-saved", nullptr},
        Step{"store charged, before its answer", std::nullopt,
             [](KillTableTest& t) { t.killGameOn("/store/payments"); }},
        Step{"store's answer received, not kept", "store.payment-answered", nullptr},
        Step{"confirmation in flight, not credited", std::nullopt,
             [](KillTableTest& t) { t.killGameOn("/billing-dev/transactions", Fault::droppedConnection()); }},
        Step{"confirmation credited, its answer lost with the process", std::nullopt,
             [](KillTableTest& t) { t.killGameOn("/billing-dev/transactions"); }},
        Step{"confirmation answered, not recorded", "billing.confirmed", nullptr},
        Step{"confirmation recorded, the game not told", "billing.recorded", nullptr},
        Step{"the game told, the store transaction not finished", "billing.reported", nullptr},
        Step{"finish kept, the store not told", "store.finish-saved", nullptr}),
    [](const ::testing::TestParamInfo<Step>& info) {
      // GoogleTest accepts only letters, digits and underscores here, and names must stay distinct
      // after the replacement. "store charged, before its answer" becomes
      // "store_charged__before_its_answer".
      std::string name;
      for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST_F(KillTableTest, TwoProcessesBuyingAtOnceOverOneDataDirectoryKeepEachOthersPurchases) {
  const std::string journals[] = {scratch_ / "journal-a", scratch_ / "journal-b"};
  testing::ChildExit ends[2];
  // Each thread writes its own element of ends, and both are read only after the join.
  std::thread other([&] { ends[1] = runGame({"purchase", "gems_100", "22", journals[1]}); });
  ends[0] = runGame({"purchase", "gems_100", "11", journals[0]});
  other.join();
  for (const auto& end : ends) ASSERT_TRUE(end.exited && end.status == 0) << end.output;

  const auto purchases = emulator_.store().purchases();
  ASSERT_EQ(purchases.size(), 2u) << ::testing::PrintToString(linesOf(journals[0])) << "\n"
                                  << ::testing::PrintToString(linesOf(journals[1])) << "\n"
                                  << ends[0].output << "\n----\n" << ends[1].output;
  // A store transaction missing here yields a null value below, which equals neither server and
  // fails the check.
  std::map<std::string, Value> serverOf;
  for (const auto& t : emulator_.billing().transactions()) serverOf[t.storeTransactionId] = testing::fieldOf(t.body, "server_id");
  for (int i = 0; i < 2; ++i) {
    auto lines = linesOf(journals[i]);
    ASSERT_EQ(lines.size(), 1u) << i;
    // Only the first two words of the line are needed: the outcome and the store transaction.
    std::istringstream words(lines[0]);
    std::string outcome, storeTransaction;
    words >> outcome >> storeTransaction;
    EXPECT_EQ(outcome, "success");
    EXPECT_EQ(serverOf[storeTransaction], i == 0 ? "11" : "22");
    EXPECT_EQ(emulator_.billing().credits(storeTransaction), 1);
  }
  EXPECT_TRUE(emulator_.store().unfinished(kBundle).empty());
  // Nothing of either is left unfinished in the shared queue file: only the marks of finishes the
  // store has heard of.
  std::ifstream queue(app_->dataHome() + "/zorvan/" + kBundle + "/StoreKit/transactions.json");
  std::stringstream text;
  text << queue.rdbuf();
  const Value kept = Value::parse(text.str());
  // One entry for each purchase. Had one process overwritten the other's entry in the shared file,
  // fewer would remain.
  ASSERT_EQ(kept["transactions"].size(), 2u) << text.str();
  // An entry without the field counts as false and fails.
  for (const auto& entry : kept["transactions"]) EXPECT_EQ(entry.value("acknowledged", false), true) << entry.dump();
}

}  // namespace
}  // namespace zorvan
