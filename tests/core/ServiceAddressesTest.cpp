/*
 * Checks which service addresses are accepted from settings and what happens when the settings
 * file can't be parsed. The first test passes JSON straight to fromJson. The second goes the whole
 * way, from the ZORVAN_SETTINGS variable through a file to serviceAddresses(). Both expect the
 * built-in address in place of a rejected one, together with a log line. The variable and the
 * current addresses outlive a test, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/settings/ServiceAddresses.h"
#include "support/RuntimeFixture.h"
#include "support/TempDirectory.h"

namespace zorvan {
namespace {

class ServiceAddressesTest : public testing::RuntimeFixture {
 protected:
  // The variable goes first, so that addresses read after the reset can't come from this test's
  // file.
  void TearDown() override {
    unsetenv("ZORVAN_SETTINGS");
    setServiceAddresses(std::nullopt);
    RuntimeFixture::TearDown();
  }
};

TEST_F(ServiceAddressesTest, PlainHttpOnlyForTheGeoIpServiceAndLoopbackHosts) {
  const auto defaults = ServiceAddresses::defaults();
  struct Case {
    const char* key;
    std::string address;
    bool accepted;
  };
  const Case cases[] = {
      {"accountProd", "https://account.example.com/api/", true},
      {"accountProd", "http://account.example.com/api/", false},
      {"billingProd", "HTTP://billing.example.com/", false},
      {"monitoring", "http://10.0.0.1/", false},
      {"accountProd", "http://127.0.0.1:8080/account/api/", true},
      {"accountProd", "http://localhost:8080/api/", true},
      {"billingDev", "http://[::1]:8080/billing/", true},
      {"geoip", "http://geo.example.com/geoip", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.address);
    log_->clear();
    const auto addresses = ServiceAddresses::fromJson(Value{{c.key, c.address}});
    // Putting the fields under their JSON names lets the loop pick the one that belongs to c.key,
    // both here and among the defaults.
    const Value read = Value{{"accountProd", addresses.accountProd}, {"billingProd", addresses.billingProd},
                             {"billingDev", addresses.billingDev},   {"monitoring", addresses.monitoring},
                             {"geoip", addresses.geoip}};
    const Value builtIn = Value{{"accountProd", defaults.accountProd}, {"billingProd", defaults.billingProd},
                                {"billingDev", defaults.billingDev},   {"monitoring", defaults.monitoring},
                                {"geoip", defaults.geoip}};
    EXPECT_EQ(read[c.key], c.accepted ? Value(c.address) : builtIn[c.key]);
    EXPECT_EQ(log_->contains(std::string("the ") + c.key + " address is refused"), !c.accepted);
  }
}

TEST_F(ServiceAddressesTest, AnUnreadableSettingsFileGivesTheDefaultsWithAClearLogLine) {
  testing::TempDirectory dir;
  // Three ways to be unreadable: very deep nesting, text after a complete object, and a NUL after
  // a complete object. The last one is noticed only if the content is parsed by its length and not
  // up to the first NUL.
  const std::string cases[] = {
      std::string(100000, '['),
      R"({"accountProd":"http://127.0.0.1:1/api/"} trailing)",
      std::string(R"({"accountProd":"http://127.0.0.1:1/api/"})") + '\0' + "x",
  };
  for (const auto& content : cases) {
    log_->clear();
    ASSERT_EQ(setenv("ZORVAN_SETTINGS", dir.write("settings.json", content).c_str(), 1), 0);
    // Dropping the current addresses makes the next serviceAddresses() call read the file just
    // written.
    setServiceAddresses(std::nullopt);
    EXPECT_EQ(serviceAddresses().accountProd, ServiceAddresses::defaults().accountProd);
    EXPECT_TRUE(log_->contains("settings file is not readable JSON"));
  }
  // The same object without a tail is accepted, so the refusals above came from the tail and not
  // from the address.
  ASSERT_EQ(setenv("ZORVAN_SETTINGS", dir.write("settings.json", R"({"accountProd":"http://127.0.0.1:1/api/"})").c_str(), 1),
            0);
  setServiceAddresses(std::nullopt);
  EXPECT_EQ(serviceAddresses().accountProd, "http://127.0.0.1:1/api/");
}

}  // namespace
}  // namespace zorvan
