/*
 * Pins down which texts Url::parse accepts, how the parts of a parsed address read back, and how
 * UrlComponents::url() builds an address from unescaped parts. Both give an empty optional instead
 * of a URL when the input cannot form one. The percent-encoding helpers are tested on their own at
 * the end, in both directions. The tests share no state.
 */
#include <gtest/gtest.h>

#include "platform/url/PercentEncoding.h"
#include "platform/url/Url.h"

namespace zorvan::platform {
namespace {

TEST(UrlTest, Validity) {
  // The table follows the URI grammar and expects no repairs: relative references and a lone
  // "http:" are valid, while a space, a raw non-ASCII byte or a "%" without two hex digits is not.
  // For ports, an empty one and 0 pass, while 65536 is one past the largest and fails.
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"https://example.com", true},
      {"https://example.com/", true},
      {"https://user:pw@example.com:8443/a/b;c?x=1&y=%20z#top", true},
      {"http://127.0.0.1:0/", true},
      {"http://[::1]:8080/path", true},
      {"http://[v1.fe80::a]/", true},
      {"myapp://invite?referrer=abc", true},
      {"ok12345://authorize#access_token=t&expires_in=60", true},
      {"mailto:someone@example.com", true},
      {"file:///tmp/x", true},
      {"http:", true},
      {"/relative/path?q=1", true},
      {"relative", true},
      {"?only=query", true},
      {"#only-fragment", true},
      {"https://example.com/?a=1&b=2&", true},
      {"https://example.com/?q=a?b/c:d@e", true},
      {"https://example.com:/x", true},
      {"", false},
      {" https://example.com", false},
      {"https://example.com/a b", false},
      {"https://example.com/?q=a b", false},
      {"https://exa mple.com", false},
      {"https://example.com/\"x\"", false},
      {"https://example.com/<x>", false},
      {"https://example.com/a|b", false},
      {"https://example.com/a\\b", false},
      {"https://example.com/{x}", false},
      {"https://example.com/^", false},
      {"https://example.com/`", false},
      {"https://example.com/a\tb", false},
      {"https://example.com/a\nb", false},
      {"https://example.com/caf\xc3\xa9", false},
      {"https://example.com/%", false},
      {"https://example.com/%2", false},
      {"https://example.com/%zz", false},
      {"https://example.com/#a#b", false},
      {"https://example.com/[x]", false},
      {"https://example.com/?[x]", false},
      {"https://[::1/", false},
      {"https://[not-ip]/", false},
      {"https://[::1]x/", false},
      {"https://example.com:65536/", false},
      {"https://example.com:99999999999999999999/", false},
      {"https://example.com:8o/", false},
      {"https://example.com:80:90/", false},
      {"1https://example.com", false},
      {"://example.com", false},
      {"ht tp://example.com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Url::parse(c.text).has_value(), c.valid);
  }
}

// Text that C string functions would cut short: a NUL byte, raw or percent-encoded in a host.
TEST(UrlTest, ANulByteMakesAnyUrlInvalid) {
  using namespace std::string_view_literals;
  for (std::string_view text : {"http://[::1\0htt]"sv, "http://[::1\0]/"sv, "http://[v1.a\0]/"sv,
                                "https://example.com\0.evil/"sv, "https://example.com/a\0b"sv,
                                "https://example.com/?a=\0"sv, "https://example.com/#\0"sv, "\0"sv,
                                "https://exa%00mple.com/"sv}) {
    // Cuts the label at the NUL. The "%00" entry has no raw NUL, so find returns npos and substr
    // keeps the whole text.
    SCOPED_TRACE(std::string(text.substr(0, text.find('\0'))) + "<NUL>");
    EXPECT_FALSE(Url::parse(text));
  }
  UrlComponents parts;
  parts.scheme = "http";
  // The length is given because the constructor would otherwise stop at the NUL: 3 bytes of "::1",
  // the NUL and 3 of "htt" make 7.
  parts.host = std::string("::1\0htt", 7);
  EXPECT_FALSE(parts.url());
  parts.host = std::string("exa\0mple.com", 12);
  EXPECT_FALSE(parts.url());
}

TEST(UrlTest, Parts) {
  // An absent part differs from an empty one: "/p?" has the query "", "/p" would have none. The
  // path is decoded and an IPv6 host loses its brackets, while resourceSpecifier keeps the escapes
  // and is everything after the scheme's colon, or the whole text without a scheme.
  struct Case {
    const char* text;
    std::optional<std::string> scheme;
    std::optional<std::string> host;
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
    std::string resourceSpecifier;
  } cases[] = {
      {"https://user@Example.com:8443/a%20b/c?x=1#top", "https", "Example.com", 8443, "/a b/c", "x=1", "top",
       "//user@Example.com:8443/a%20b/c?x=1#top"},
      {"myapp://invite?referrer=abc", "myapp", "invite", std::nullopt, "", "referrer=abc", std::nullopt,
       "//invite?referrer=abc"},
      {"http://[::1]:9/", "http", "::1", 9, "/", std::nullopt, std::nullopt, "//[::1]:9/"},
      {"mailto:someone@example.com", "mailto", std::nullopt, std::nullopt, "someone@example.com", std::nullopt,
       std::nullopt, "someone@example.com"},
      {"file:///tmp/x", "file", std::nullopt, std::nullopt, "/tmp/x", std::nullopt, std::nullopt, "///tmp/x"},
      {"/p?", std::nullopt, std::nullopt, std::nullopt, "/p", "", std::nullopt, "/p?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = Url::parse(c.text);
    ASSERT_TRUE(url.has_value());
    // Parsing must not normalise the text: "Example.com" keeps its capital and "%20" its escape.
    EXPECT_EQ(url->absoluteString(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->fragment(), c.fragment);
    EXPECT_EQ(url->resourceSpecifier(), c.resourceSpecifier);
  }
}

TEST(UrlTest, QueryItemsInOrderAndDecoded) {
  // Items are split before they are decoded, so "a=x%26y%3Dz" stays one item with the value
  // "x&y=z". "flag" has no "=" and so no value, "b=" has an empty one, the "&&" adds no item, and
  // "+" is not turned into a space.
  auto url = Url::parse("https://h/payment_callback_success?status=done&a=x%26y%3Dz&flag&&b=&c=1+2&status=again");
  ASSERT_TRUE(url.has_value());
  std::vector<QueryItem> expected = {
      {"status", "done"}, {"a", "x&y=z"}, {"flag", std::nullopt}, {"b", ""}, {"c", "1+2"}, {"status", "again"},
  };
  EXPECT_EQ(url->queryItems(), expected);
  // With a repeated name the first item wins: "done", not "again".
  EXPECT_EQ(url->queryValue("status"), "done");
  // Through queryValue a name without a value looks the same as a missing name; queryItems tells
  // them apart.
  EXPECT_EQ(url->queryValue("flag"), std::nullopt);
  EXPECT_EQ(url->queryValue("missing"), std::nullopt);
  EXPECT_TRUE(Url::parse("https://h/")->queryItems().empty());
}

TEST(UrlTest, BuildEncodesWhatItIsGiven) {
  UrlComponents parts;
  parts.scheme = "https";
  parts.host = "pay.example.com";
  parts.port = 8443;
  parts.path = "/paystation 4/";
  // The "&" and "=" inside the token have to become %26 and %3D, or reading the URL back would
  // find an extra item. Each Cyrillic letter is two UTF-8 bytes and so gives two escapes.
  parts.queryItems = std::vector<QueryItem>{{"token", "a&b=c d"}, {"lang", "ру"}, {"flag", std::nullopt}};
  parts.fragment = "part two";
  auto url = parts.url();
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->absoluteString(),
            "https://pay.example.com:8443/paystation%204/?token=a%26b%3Dc%20d&lang=%D1%80%D1%83&flag#part%20two");
  EXPECT_EQ(url->queryItems(), *parts.queryItems);
  EXPECT_EQ(url->path(), "/paystation 4/");

  UrlComponents ipv6;
  ipv6.scheme = "http";
  // Given without brackets; the builder has to add them, or the colons would read as a port
  // separator.
  ipv6.host = "::1";
  ipv6.path = "/x";
  ASSERT_TRUE(ipv6.url().has_value());
  EXPECT_EQ(ipv6.url()->absoluteString(), "http://[::1]/x");
  EXPECT_EQ(ipv6.url()->host(), "::1");
}

TEST(UrlTest, BuildRefusesPartsThatCannotFormAUrl) {
  // Starts from parts that form a URL and applies one change, so a refusal can only come from that
  // change.
  auto with = [](auto change) {
    UrlComponents parts;
    parts.scheme = "https";
    parts.host = "example.com";
    parts.path = "/p";
    change(parts);
    return parts.url().has_value();
  };
  // The unchanged parts must build, otherwise the refusals below would prove nothing.
  EXPECT_TRUE(with([](UrlComponents&) {}));
  EXPECT_FALSE(with([](UrlComponents& p) { p.scheme = "1x"; }));
  EXPECT_FALSE(with([](UrlComponents& p) { p.port = 70000; }));
  EXPECT_FALSE(with([](UrlComponents& p) { p.port = -1; }));
  // Put straight after the host, this path would read as part of it: "example.comno-slash".
  EXPECT_FALSE(with([](UrlComponents& p) { p.path = "no-slash"; }));
  EXPECT_FALSE(with([](UrlComponents& p) { p.host = "bad:host"; }));
  // Without a scheme and host the text would be "a:b", which parses as the scheme "a".
  EXPECT_FALSE(with([](UrlComponents& p) {
    p.scheme.reset();
    p.host.reset();
    p.path = "a:b";
  }));
  EXPECT_FALSE(with([](UrlComponents& p) {
    p.host.reset();
    p.path = "//looks-like-a-host";
  }));
}

TEST(PercentEncodingTest, QueryComponentsKeepOnlyUnreservedCharacters) {
  struct Case {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"a&b=c", "a%26b%3Dc"},
      {"50%+1#?/", "50%25%2B1%23%3F%2F"},
      {"\xd0\xbf", "%D0%BF"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(percentEncodeQueryComponent(c.text), c.encoded);
    EXPECT_EQ(percentDecode(c.encoded), c.text);
  }
  // The second argument lists further characters to leave as they are.
  EXPECT_EQ(percentEncode("a/b:c%", "/:%"), "a/b:c%25");  // "%" is always encoded

  // In "%%41" the first "%" is followed by "%4", which is no pair of hex digits, so the whole text
  // is refused rather than decoded in part.
  for (const char* bad : {"%", "%4", "a%zz", "%%41"}) EXPECT_EQ(percentDecode(bad), std::nullopt) << bad;
  // Hex digits count in either case, and a bare "+" stays a plus.
  EXPECT_EQ(percentDecode("%41%2b+"), "A++");
}

}  // namespace
}  // namespace zorvan::platform
