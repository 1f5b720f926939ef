/*
 * Checks that secrets leave texts, structured values and logged lines. Two rules work side by
 * side: a value that stands after a secret key is emptied while its key stays, and a value
 * registered with SecretValues becomes *** wherever it stands. SecretValues is reached through
 * static calls, so what one test registers is shared state; each test that sets a session token
 * uses a number of its own.
 */
#include <gtest/gtest.h>

#include "platform/log/LogSink.h"
#include "platform/secrets/SecretKeys.h"
#include "platform/secrets/SecretMasking.h"
#include "platform/secrets/SecretValues.h"
#include "support/RuntimeFixture.h"

namespace zorvan::platform {
namespace {

// Each row pairs a text with its masked form. Key, separator and quotes stay, so the result can
// still be read: token=PROVIDER becomes token=, and a whole receipt object or a bare number in
// JSON becomes an empty string. The rows with nothing to mask must come back unchanged, which
// guards against masking too much.
TEST(SecretMaskingTest, TheValuesOfSecretKeysGoWhereverTheyStand) {
  const struct {
    const char* text;
    const char* masked;
  } cases[] = {
      // Queries and forms.
      {"https://b/x?access_token=s3cr3t&a=1", "https://b/x?access_token=&a=1"},
      {"a=1&TOKEN=s#frag", "a=1&TOKEN=#frag"},
      {"https://b/x?access%5Ftoken=s", "https://b/x?access%5Ftoken="},
      {"internal_order?access_token=s?productId=gems&", "internal_order?access_token=?productId=gems&"},
      {"grant_type=social&token=PROVIDER&device=d", "grant_type=social&token=&device=d"},
      {"https://www.google-analytics.com/mp/collect?measurement_id=G-1&api_secret=abc", "https://www.google-analytics.com/mp/collect?measurement_id=G-1&api_secret="},
      // JSON, also escaped inside a JSON text, with any value.
      {R"({"password":"hunter2","user":"bob"})", R"({"password":"","user":"bob"})"},
      {R"({"access_token" : "a\"b", "n":1})", R"({"access_token" : "", "n":1})"},
      {R"({"refreshToken":"r-1","idToken":"i-1"})", R"({"refreshToken":"","idToken":""})"},
      {R"({"receipt":{"data":"MIIT","n":[1,2]},"sku":"gems"})", R"({"receipt":"","sku":"gems"})"},
      {R"({"token":12345678,"x":2})", R"({"token":"","x":2})"},
      {R"(body {\"token\":\"abc\",\"x\":1})", R"(body {\"token\":\"\",\"x\":1})"},
      // Free text of a server's message or an error's description.
      {"session_secret_key=SSK-1 was refused", "session_secret_key= was refused"},
      {"invalid token: abc.def-ghi, try again", "invalid token: , try again"},
      {"login failed password=hunter2", "login failed password="},
      {"Authorization: Bearer eyJhbGciOi.x.y", "Authorization: Bearer "},
      {"client_secret='c s'", "client_secret=''"},
      {"password=\"unterminated", "password=\""},
      // A URL's user information.
      {"HTTP request https://user:pw@example.com/x?y=1", "HTTP request https://example.com/x?y=1"},
      {"dsn http://0123abcd@127.0.0.1:80/sentry/42 is bad", "dsn http://127.0.0.1:80/sentry/42 is bad"},
      // The database's ID token, API keys; "key" as a query parameter only.
      {"https://db.example/players.json?auth=eyJ.id.tok&print=silent", "https://db.example/players.json?auth=&print=silent"},
      {R"({"apikey":"k-1","api_key":"k-2","AUTH":"t"})", R"({"apikey":"","api_key":"","AUTH":""})"},
      {"https://fb.example/v1/accounts:signUp?key=AIzaSyA-1&x=2", "https://fb.example/v1/accounts:signUp?key=&x=2"},
      {"a=1&key=AIza", "a=1&key="},
      {"the key: level-3, key=value", "the key: level-3, key=value"},
      // Percent-encoded inside another value, once or twice, up to the encoded end of that value.
      {"next=https%3A%2F%2Fh.example%2Fcb%3Faccess_token%3Ds3cr3t%26a%3D1&b=2",
       "next=https%3A%2F%2Fh.example%2Fcb%3Faccess_token%3D%26a%3D1&b=2"},
      {"r=x%3Fa%3D1%26refresh%5Ftoken%3DR%252B1%26b%3D2", "r=x%3Fa%3D1%26refresh%5Ftoken%3D%26b%3D2"},
      {"r=x%253Fid_token%253Dabc%2526b%253D2 done", "r=x%253Fid_token%253D%2526b%253D2 done"},
      {"r=%3Fkey%3DAIza%26s%3Dkey%3Aplain", "r=%3Fkey%3D%26s%3Dkey%3Aplain"},
      {"u=%7B%22password%22%3A%22p%20w%22%2C%22n%22%3A1%7D", "u=%7B%22password%22%3A%22%22%2C%22n%22%3A1%7D"},
      // Left alone: other keys, a key without a separator, a longer word that holds a key.
      {"token_type=bearer&tokens=3&my_password_hint=x", "token_type=bearer&tokens=3&my_password_hint=x"},
      {"the token expired", "the token expired"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"100%s done %n", "100%s done %n"},
      {"", ""},
  };
  // The input is printed on failure because the rows have no names, and the remaining rows still
  // run.
  for (const auto& c : cases) EXPECT_EQ(maskSecretsInText(c.text), c.masked) << c.text;
}

// None of these texts has a separator after a key, so only the registered values can cause the
// masking.
TEST(SecretMaskingTest, KnownSecretValuesGoUnderAnyKeyOrNone) {
  SecretValues::setSessionToken("SESSION-TOKEN-1");
  {
    // Registers values for this block only. Being listed is not enough: the five characters of
    // "short" stay readable in the text below.
    SecretValues::Scope request({"PROVIDER-TOKEN-9", "short"});
    EXPECT_EQ(maskSecretsInText("token SESSION-TOKEN-1 refused; PROVIDER-TOKEN-9 too; short stays"),
              "token *** refused; *** too; short stays");
  }
  // The request's secrets go with its scope; the session token stays, also once replaced.
  SecretValues::setSessionToken("SESSION-TOKEN-2");
  // PROVIDER-TOKEN-9 is readable again because its scope has ended. Setting the second session
  // token adds to the masked values and does not displace the first, so a late message that quotes
  // the old one is still covered.
  EXPECT_EQ(maskSecretsInText("SESSION-TOKEN-1 PROVIDER-TOKEN-9 SESSION-TOKEN-2"), "*** PROVIDER-TOKEN-9 ***");
  // Clearing the session token does not end its masking either.
  SecretValues::setSessionToken(std::nullopt);
  EXPECT_EQ(maskSecretsInText("SESSION-TOKEN-2"), "***");
}

TEST(SecretMaskingTest, AValueLosesItsSecretsAtAnyDepthWithoutRecursion) {
  SecretValues::setSessionToken("SESSION-TOKEN-3");
  // Each entry meets a different rule: a secret inside a longer string, a secret key inside a
  // list, a registered value without a key, and a secret key in a nested object. "Bearer x" goes
  // entirely here, whereas in free text the word Bearer stays.
  Value value{{"note", "session_secret_key=SSK-1 sent"},
              {"list", {{{"password", "pw"}}, "SESSION-TOKEN-3"}},
              {"nested", {{"Authorization", "Bearer x"}, {"n", 1}}}};
  // The value is changed in place and the result tells whether that succeeded, so the comparison
  // below makes sense only after true.
  ASSERT_TRUE(maskSecretsInValue(value));
  EXPECT_EQ(value, (Value{{"note", "session_secret_key= sent"},
                          {"list", {{{"password", ""}}, "***"}},
                          {"nested", {{"Authorization", ""}, {"n", 1}}}}));
  Value deep = Value::array();
  Value* inner = &deep;
  // Moves down into the array just appended, so the string ends up inside 400 nested arrays. The
  // pointer stays valid because no array gets a second element.
  for (int i = 0; i < 400; ++i) inner = &inner->emplace_back(Value::array());
  *inner = "password=x";
  // Nesting this deep is reported with false, so a caller has to check the result before it uses
  // the value.
  EXPECT_FALSE(maskSecretsInValue(deep));
}

class MaskedLogTest : public testing::RuntimeFixture {};

// Whatever sink is installed, the line it gets has lost its secrets.
TEST_F(MaskedLogTest, EveryLoggedLineIsMaskedBeforeTheSinkSeesIt) {
  SecretValues::setSessionToken("SESSION-TOKEN-4");
  // "token" is followed by a space here, not a separator, so the registered value is what gets
  // masked; kode-401 must survive.
  logSink()->write(LogLevel::error, "Zorvan error: HTTP request error description-token SESSION-TOKEN-4 refused, kode-401");
  // Nothing in this line is registered: u:p@ goes as user information and pw goes because of its
  // key.
  logSink()->write(LogLevel::info, "Zorvan HTTP request https://u:p@h/x?password=pw");
  EXPECT_EQ(log_->lines(), (std::vector<std::string>{"Zorvan error: HTTP request error description-token *** refused, kode-401",
                                                     "Zorvan HTTP request https://h/x?password="}));
}

}  // namespace
}  // namespace zorvan::platform
