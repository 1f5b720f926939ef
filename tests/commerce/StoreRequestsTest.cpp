/*
 * Checks how StoreRequests collects product and restore requests and hands them, on drain, to two
 * callbacks in the order asked. The add methods answer true when the caller has to wake a drain,
 * which is the first request of a burst, and false while others wait or a drain is running. Both
 * tests write what the callbacks get into one list and compare it whole.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "commerce/billing/StoreRequests.h"

namespace zorvan {
namespace {

// The set is already sorted and without duplicates, so one request has one text; an empty set
// gives "".
std::string joined(const std::set<std::string>& ids) {
  std::string text;
  for (const auto& id : ids) text += (text.empty() ? "" : ",") + id;
  return text;
}

TEST(StoreRequestsTest, RequestsRunInTheOrderAskedWithOneWakePerBurst) {
  StoreRequests requests;
  std::vector<std::string> ran;
  // The second "b" and the number 7 leave no trace: the drain reports
  // a,a_very_long_product_identifier,b.
  EXPECT_TRUE(requests.addProducts(Value::array({"b", "a", "b", 7, "a_very_long_product_identifier"})));
  EXPECT_FALSE(requests.addRestore());
  EXPECT_FALSE(requests.addProducts(Value("single")));
  EXPECT_FALSE(requests.addProducts(Value::array()));  // an empty list is still a request
  // An object holds no ids either, so it runs as a second bare "products " entry in the list
  // below.
  EXPECT_FALSE(requests.addProducts(Value{{"not", "a list"}}));

  bool addedDuringTheDrain = false;
  requests.drain(
      [&](std::set<std::string> ids) {
        ran.push_back("products " + joined(ids));
        if (!addedDuringTheDrain) {
          addedDuringTheDrain = true;
          // Taken by the drain under way: nobody has to be woken for it.
          EXPECT_FALSE(requests.addProducts(Value::array({"late"})));
        }
      },
      [&] { ran.push_back("restore"); });

  EXPECT_EQ(ran, (std::vector<std::string>{"products a,a_very_long_product_identifier,b", "restore", "products single",
                                           "products ", "products ", "products late"}));
  // Drained: the next request needs a wake again, and nothing of the last burst is left.
  EXPECT_TRUE(requests.addRestore());
  ran.clear();
  requests.drain([&](std::set<std::string> ids) { ran.push_back("products " + joined(ids)); },
                 [&] { ran.push_back("restore"); });
  EXPECT_EQ(ran, std::vector<std::string>{"restore"});
}

TEST(StoreRequestsTest, AFailingRequestNeitherStopsTheOthersNorTheNextDrain) {
  StoreRequests requests;
  std::vector<std::string> ran;
  requests.addRestore();
  requests.addProducts(Value::array({"x"}));
  requests.addRestore();
  auto products = [&](std::set<std::string> ids) { ran.push_back("products " + joined(ids)); };
  int restores = 0;
  EXPECT_THROW(requests.drain(products,
                              [&] {
                                // The old count is compared, so the first restore throws and the
                                // second, finding 1, is recorded.
                                if (restores++ == 0) throw std::runtime_error("store gone");
                                ran.push_back("restore");
                              }),
               std::runtime_error);
  // The exception left drain only after the requests behind the failing one had run.
  EXPECT_EQ(ran, (std::vector<std::string>{"products x", "restore"}));

  EXPECT_TRUE(requests.addProducts(Value::array({"y"})));
  ran.clear();
  requests.drain(products, [] {});
  EXPECT_EQ(ran, std::vector<std::string>{"products y"});
}

}  // namespace
}  // namespace zorvan
