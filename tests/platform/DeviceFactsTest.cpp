/*
 * Checks the facts SystemDeviceFacts gives about a machine: a vendor identifier derived from a
 * machine id and a bundle identifier, the system version and the model. The static
 * vendorIdentifier is tested on plain strings first. The later tests pass Sources that point at
 * files in a temporary directory and compare the object's answers with that static function. Two
 * of them ask on a second thread, because there the question may block.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <regex>

#include "platform/device/SystemDeviceFacts.h"
#include "platform/files/FileSystem.h"
#include "support/TempDirectory.h"
#include "support/TestApplication.h"

namespace zorvan::platform {
namespace {

// 32 hexadecimal digits, the length a usable machine id must have; the refused ids below include
// one of 31 and one of 33.
constexpr const char* kMachine = "b08dfa6083e7567a1921a715000001fb";

TEST(DeviceFactsTest, VendorIdentifierIsAStableUuidPerVendor) {
  auto game = SystemDeviceFacts::vendorIdentifier(kMachine, "com.tarvo.game");
  ASSERT_TRUE(game.has_value());
  // The pattern asks for upper case, version digit 4 and a variant digit from 8 to B, the form of
  // a random UUID, although the value is derived and repeatable.
  EXPECT_TRUE(std::regex_match(*game, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << *game;
  EXPECT_EQ(game, SystemDeviceFacts::vendorIdentifier(kMachine, "com.tarvo.game"));

  // Games of one vendor share it; another vendor or another machine gets another one.
  EXPECT_EQ(game, SystemDeviceFacts::vendorIdentifier(kMachine, "com.tarvo.other"));
  // The letter case of the machine id makes no difference.
  EXPECT_EQ(game, SystemDeviceFacts::vendorIdentifier("B08DFA6083E7567A1921A715000001FB", "com.tarvo.x"));
  EXPECT_NE(game, SystemDeviceFacts::vendorIdentifier(kMachine, "com.rival.game"));
  // The last part of a bundle identifier names the game, so "com.tarvo" as a whole identifier does
  // not belong to the vendor of "com.tarvo.game".
  EXPECT_NE(game, SystemDeviceFacts::vendorIdentifier(kMachine, "com.tarvo"));
  EXPECT_NE(game, SystemDeviceFacts::vendorIdentifier("b08dfa6083e7567a1921a715000001fc", "com.tarvo.game"));

  // The machine id cannot be read back out of it.
  std::string compact = std::regex_replace(*game, std::regex("-"), "");
  // Searched in upper case and without dashes, since that is how the digits would appear if they
  // had been copied.
  EXPECT_EQ(compact.find("B08DFA60"), std::string::npos);
}

TEST(DeviceFactsTest, NoIdentifierWithoutAUsableMachineIdOrVendor) {
  struct Case {
    const char* machineId;
    const char* bundle;
  } cases[] = {
      {kMachine, ""},
      {"", "com.tarvo.game"},
      {"b08dfa6083e7567a1921a715000001f", "com.tarvo.game"},
      {"b08dfa6083e7567a1921a715000001fbb", "com.tarvo.game"},
      {"g08dfa6083e7567a1921a715000001fb", "com.tarvo.game"},
      {"00000000000000000000000000000000", "com.tarvo.game"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.machineId) + " / " + c.bundle);
    EXPECT_FALSE(SystemDeviceFacts::vendorIdentifier(c.machineId, c.bundle).has_value());
  }
}

class SystemDeviceFactsTest : public ::testing::Test {
 protected:
  testing::TempDirectory dir_;
};

TEST_F(SystemDeviceFactsTest, ReadsTheMachineAndTheSystemVersion) {
  SystemDeviceFacts::Sources sources;
  sources.bundleIdentifier = "com.tarvo.game";
  // The files are tried in order: the first does not exist, so the id comes from the second, whose
  // line end does not count as part of it.
  sources.machineIdFiles = {dir_ / "missing", dir_.write("machine-id", std::string(kMachine) + "\n")};
  sources.osReleaseFile = dir_.write("os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n");
  SystemDeviceFacts facts(sources);
  EXPECT_EQ(facts.identifierForVendor(), SystemDeviceFacts::vendorIdentifier(kMachine, "com.tarvo.game"));
  // The quotes around the value in os-release are not part of the version.
  EXPECT_EQ(facts.systemVersion(), "12");
  EXPECT_FALSE(facts.model().empty());
}

TEST_F(SystemDeviceFactsTest, WithoutMachineIdOrOsReleaseThereIsNoIdentifierButAVersion) {
  SystemDeviceFacts::Sources sources;
  sources.bundleIdentifier = "com.tarvo.game";
  // The file can be read but holds no usable id, and no identifier is made up in its place.
  sources.machineIdFiles = {dir_.write("machine-id", "not a machine id\n")};
  sources.osReleaseFile = dir_ / "missing";
  SystemDeviceFacts facts(sources);
  EXPECT_FALSE(facts.identifierForVendor().has_value());
  EXPECT_FALSE(facts.systemVersion().empty());  // the kernel release stands in
}

TEST_F(SystemDeviceFactsTest, AQuestionBeforeTheFilesAreReadWaitsForThem) {
  // The system version's file is read only once the test lets it, after asking.
  const std::string release = dir_.write("os-release", "VERSION_ID=\"12.4\"\n");
  auto allowed = std::make_shared<std::promise<void>>();
  SystemDeviceFacts::Sources sources;
  sources.bundleIdentifier = "com.tarvo.game";
  sources.machineIdFiles = {dir_.write("machine-id", std::string(kMachine) + "\n")};
  sources.osReleaseFile = release;
  // The future is shared because a std::function needs a callable that can be copied, which a
  // plain future is not. Only the os-release path waits; the machine id is read at once.
  sources.readFile = [release, wait = allowed->get_future().share()](const std::string& path) {
    if (path == release) wait.wait();
    return readRegularFile(path, 1 << 16);
  };
  SystemDeviceFacts facts(sources);
  // Needs a real second thread: a deferred call would not start until get(), and wait_for would
  // report deferred instead of timeout.
  auto version = std::async(std::launch::async, [&] { return facts.systemVersion(); });
  EXPECT_EQ(version.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  // Has to come before get(), or both threads would wait for each other.
  allowed->set_value();
  EXPECT_EQ(version.get(), "12.4");
  EXPECT_EQ(facts.identifierForVendor(), SystemDeviceFacts::vendorIdentifier(kMachine, "com.tarvo.game"));
}

TEST_F(SystemDeviceFactsTest, AFifoInPlaceOfASystemFileIsRefusedWithoutWaiting) {
  const std::string release = dir_ / "os-release";
  const std::string machineId = dir_ / "machine-id";
  // A plain open of a FIFO for reading blocks until somebody opens it for writing, and nobody does
  // here.
  ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(machineId.c_str(), 0600), 0);
  SystemDeviceFacts::Sources sources;
  sources.bundleIdentifier = "com.tarvo.game";
  sources.machineIdFiles = {machineId};
  sources.osReleaseFile = release;
  SystemDeviceFacts facts(sources);
  auto read = std::async(std::launch::async, [&] { return facts.identifierForVendor(); });
  // On a hang the two opens act as the missing writer and let the reader return. Without them the
  // test could not end, because the future of std::async waits for its thread even when destroyed.
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ::close(::open(release.c_str(), O_RDWR | O_NONBLOCK));  // let a stuck reader go
    ::close(::open(machineId.c_str(), O_RDWR | O_NONBLOCK));
    ADD_FAILURE() << "the facts waited for a writer of a FIFO";
  }
  EXPECT_FALSE(read.get().has_value());
  EXPECT_FALSE(facts.systemVersion().empty());  // the kernel release stands in
}

TEST_F(SystemDeviceFactsTest, TheSystemsFactsFollowTheRunningApplicationsVendor) {
  // Reads the machine's real files, as the facts under test do, so the comparison also holds on a
  // machine without a usable id, where both sides are empty.
  auto expected = [](const char* bundle) {
    SystemDeviceFacts::Sources sources;
    sources.bundleIdentifier = bundle;
    return SystemDeviceFacts(sources).identifierForVendor();
  };
  setDeviceFacts(nullptr);
  // Two applications run one after the other, so an identifier remembered from the first would be
  // wrong for the second.
  for (const char* bundle : {"com.tarvo.game", "com.rival.game"}) {
    testing::TestApplication app(Value{{"CFBundleIdentifier", bundle}});
    EXPECT_EQ(deviceFacts()->identifierForVendor(), expected(bundle)) << bundle;
  }
}

}  // namespace
}  // namespace zorvan::platform
