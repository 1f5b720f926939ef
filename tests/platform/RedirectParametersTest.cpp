/*
 * Checks which name and value pairs redirectParameters takes from a redirect URL, once from query
 * and fragment together and once from the fragment with the query as fallback. Pairs that are
 * malformed or decode to control bytes are left out singly, while the limits on size and number
 * hold for the URL as a whole.
 */
#include <gtest/gtest.h>

#include "platform/signin/RedirectParameters.h"

namespace zorvan::platform {
namespace {

using Pairs = std::map<std::string, std::string>;

TEST(RedirectParametersTest, ReadsTheQueryAndTheFragmentAndRefusesControlBytes) {
  const struct {
    const char* url;
    // The fragment wins where both parts have a name: state=q in the query and state=f after the
    // "#" give "f".
    Pairs both;              // query, then fragment
    // The query counts only when there is no fragment to read; "#_=_" is enough to hide it.
    Pairs fragmentElseQuery;
  } cases[] = {
      // Facebook's cancellation: the pairs in the query, an empty "#_=_" appended.
      {"fb1://authorize/?error_reason=user_denied&error=access_denied&state=s#_=_",
       {{"error_reason", "user_denied"}, {"error", "access_denied"}, {"state", "s"}},
       {{"_", "_"}}},
      {"app://x?state=q&code=c#access_token=t&state=f",
       {{"state", "f"}, {"code", "c"}, {"access_token", "t"}},
       {{"access_token", "t"}, {"state", "f"}}},
      {"app://x?code=c&state=s", {{"code", "c"}, {"state", "s"}}, {{"code", "c"}, {"state", "s"}}},
      {"app://x#a=%41&b=%zz&c==&d&e=1=2", {{"a", "A"}}, {{"a", "A"}}},
      // A value or name that decodes to a control byte is no value a provider sends.
      {"app://x?code=a%00b&state=s", {{"state", "s"}}, {{"state", "s"}}},
      {"app://x#access_token=t%0D%0ASet-Cookie:x&state=s&%1Fname=v&del=%7F", {{"state", "s"}}, {{"state", "s"}}},
      {"app://x?name=J%C3%BCrgen+M", {{"name", "J\xC3\xBCrgen+M"}}, {{"name", "J\xC3\xBCrgen+M"}}},
      {"app://x", {}, {}},
      {"app://x#", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(redirectParameters(c.url), c.both);
    EXPECT_EQ(redirectParameters(c.url, RedirectPart::fragmentElseQuery), c.fragmentElseQuery);
  }
}

TEST(RedirectParametersTest, IsBoundedInSizeAndPairsAcrossBothParts) {
  std::string query, fragment;
  for (int i = 0; i < 40; ++i) query += "q" + std::to_string(i) + "=v&";
  for (int i = 0; i < 40; ++i) fragment += "f" + std::to_string(i) + "=v&";
  const auto pairs = redirectParameters("app://x?" + query + "#" + fragment);
  // Of the 80 pairs the first 64 stay: all 40 from the query, then f0 to f23.
  EXPECT_EQ(pairs.size(), 64u);
  EXPECT_EQ(pairs.count("q39"), 1u);
  EXPECT_EQ(pairs.count("f23"), 1u);
  EXPECT_EQ(pairs.count("f24"), 0u);
  // An overlong URL yields nothing, not even the good "state" at its start.
  EXPECT_TRUE(redirectParameters("app://x?state=s&pad=" + std::string(9000, 'a')).empty());
}

}  // namespace
}  // namespace zorvan::platform
