/*
 * Visits the emulator's sign-in pages for Apple and Facebook over HTTP, as a browser would, and
 * checks the form or redirect that each one answers with. The Apple tests start from a valid
 * authorization request and change single parameters, then read the self-submitting form or the
 * Location header. The relay test plays the next step, where the form's content is posted to the
 * game's site and passed on to the application. Outcomes such as a cancel are chosen on the
 * emulator before the page is requested.
 */
#include <gtest/gtest.h>

#include "platform/signin/RedirectParameters.h"
#include "platform/crypto/RandomBytes.h"
#include "support/EmulatorFixture.h"
#include "support/web/BrowserVisit.h"

namespace zorvan {
namespace {

using emulator::AppleProviderService;
using Pairs = std::vector<std::pair<std::string, std::string>>;

class SignInPagesTest : public testing::EmulatorFixture {
 protected:
  // Sign in with Apple's page for a web Services ID that asks for the name and e-mail; `changes`
  // replace or (with an empty value) leave out parameters.
  std::optional<platform::HttpResponse> appleAuthorize(const std::map<std::string, std::string>& changes = {}) {
    std::map<std::string, std::string> query = {
        {"client_id", AppleProviderService::kServicesId}, {"redirect_uri", AppleProviderService::kRelayAddress},
        {"response_type", "code id_token"},               {"response_mode", "form_post"},
        {"scope", "name email"},                          {"state", "s-1"},
        {"nonce", "n-1"}};
    for (const auto& [name, value] : changes) {
      // An empty value removes the parameter altogether, so {"scope", ""} makes a request that has
      // no scope at all, not one with an empty scope.
      if (value.empty()) {
        query.erase(name);
      } else {
        query[name] = value;
      }
    }
    return testing::visitPage(*client_, emulator_.baseUrl() + "/apple/auth/authorize?" +
                                            platform::formQuery(Pairs(query.begin(), query.end())));
  }
  // Answers an empty string both for a field that is absent and for one that is empty, so a
  // comparison with "" does not tell the two apart.
  static std::string field(const testing::SelfSubmittingForm& form, const std::string& name) {
    for (const auto& [key, value] : form.fields) {
      if (key == name) return value;
    }
    return "";
  }
  // Reads the middle of the token's three parts, for "a.b.c" the "b", and does not check the
  // signature. Undecodable text gives a null value, and parsing is told not to throw.
  static Value claimsOf(const std::string& jwt) {
    const auto first = jwt.find('.');
    const auto second = jwt.find('.', first + 1);
    auto bytes = platform::base64UrlDecode(jwt.substr(first + 1, second - first - 1));
    return bytes ? Value::parse(*bytes, nullptr, false) : Value();
  }
};

// Each case changes the registered request only as far as its name says. The look-alike address
// begins with the registered host but continues into another domain, so comparing the beginning
// alone would let it through. The last cases fix how scope, response type and mode depend on each
// other: scopes need form_post, and an identity token may travel in a fragment but not in a query.
TEST_F(SignInPagesTest, AppleTakesOnlyItsRegisteredServicesIdAndAnHttpsRedirectOnItsDomain) {
  const struct {
    const char* name;
    std::map<std::string, std::string> changes;
    int status;
    const char* error;  // the JSON error of a refusal
  } cases[] = {
      {"as registered", {}, 200, ""},
      {"the bundle id as client", {{"client_id", "com.example.demo"}}, 400, "invalid_client"},
      {"no client", {{"client_id", ""}}, 400, "invalid_client"},
      {"a custom-scheme redirect", {{"redirect_uri", "com.example.demo://apple-sign-in"}}, 400, "invalid_request"},
      {"plain http on the domain", {{"redirect_uri", "http://games.example/apple-relay"}}, 400, "invalid_request"},
      {"https on another domain", {{"redirect_uri", "https://other.example/apple-relay"}}, 400, "invalid_request"},
      {"https on a look-alike", {{"redirect_uri", "https://games.example.evil.test/r"}}, 400, "invalid_request"},
      {"an identity token alone", {{"response_type", "id_token"}}, 400, "unsupported_response_type"},
      {"an identity token in a query", {{"response_mode", "query"}, {"scope", ""}}, 400, "invalid_request"},
      {"the scopes in a fragment", {{"response_mode", "fragment"}}, 400, "invalid_request"},
      {"the e-mail in a query", {{"response_type", "code"}, {"response_mode", "query"}, {"scope", "email"}}, 400,
       "invalid_request"},
      {"no scopes, in a fragment", {{"response_mode", "fragment"}, {"scope", ""}}, 302, ""},
      {"a code alone, in a query", {{"response_type", "code"}, {"response_mode", "query"}, {"scope", ""}}, 302, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = appleAuthorize(c.changes);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, c.status);
    if (c.status == 400) {
      EXPECT_EQ(Value::parse(page->body, nullptr, false).value("error", ""), c.error);
    }
    if (c.status == 302) {
      const auto location = testing::headerOf(*page, "Location").value_or("");
      EXPECT_EQ(platform::addressPart(location), AppleProviderService::kRelayAddress);
      // `at` throws for a missing key, so each case that expects 302 has to name its response_mode
      // in `changes`.
      const bool fragment = c.changes.at("response_mode") == "fragment";
      // The separator must stand directly behind the redirect address, so its index equals the
      // length of that address. This also shows that the parameters went to the right part of the
      // URL.
      EXPECT_EQ(location.find(fragment ? '#' : '?'), std::string(AppleProviderService::kRelayAddress).size());
      EXPECT_EQ(platform::redirectParameters(location)["state"], "s-1");
    }
  }
}

TEST_F(SignInPagesTest, AppleFormPostsItsAnswerWithTheUserOnlyOnTheFirstAuthorization) {
  std::vector<testing::SelfSubmittingForm> forms;
  // Both visits go to the same emulator, which remembers that the first one already handed over
  // the user.
  for (int i = 0; i < 2; ++i) {
    auto page = appleAuthorize();
    ASSERT_TRUE(page && page->status == 200);
    auto form = testing::selfSubmittingForm(page->body);
    ASSERT_TRUE(form);
    forms.push_back(*form);
  }
  EXPECT_EQ(forms[0].action, AppleProviderService::kRelayAddress);
  EXPECT_EQ(field(forms[0], "state"), "s-1");
  EXPECT_FALSE(field(forms[0], "code").empty());
  // The token must name the Services ID as its audience and repeat the nonce of the request, which
  // ties it to this one sign-in.
  const auto claims = claimsOf(field(forms[0], "id_token"));
  EXPECT_EQ(claims.value("aud", ""), AppleProviderService::kServicesId);
  EXPECT_EQ(claims.value("nonce", ""), "n-1");
  EXPECT_EQ(claims.value("iss", ""), "https://appleid.apple.com");
  // The user arrives as JSON text inside a form field, so it needs parsing of its own.
  const auto user = Value::parse(field(forms[0], "user"), nullptr, false);
  EXPECT_TRUE(user.contains("name") && user.contains("email")) << field(forms[0], "user");
  EXPECT_EQ(field(forms[1], "user"), "");
  EXPECT_NE(field(forms[1], "code"), field(forms[0], "code"));

  emulator_.apple().setOutcome(emulator::SignInOutcome::cancel);
  auto cancelled = appleAuthorize();
  ASSERT_TRUE(cancelled && cancelled->status == 200);
  auto form = testing::selfSubmittingForm(cancelled->body);
  ASSERT_TRUE(form);
  // A cancel is also a page with status 200 whose form posts to the relay. The comparison covers
  // the whole list in order, so an extra field such as a code would fail it.
  EXPECT_EQ(form->fields, (Pairs{{"error", "user_cancelled_authorize"}, {"state", "s-1"}}));
}

TEST_F(SignInPagesTest, TheGamesRelayHandsWhatApplePostedToTheApplication) {
  const std::string site = AppleProviderService::siteAddress(emulator_.baseUrl());
  // The state holds an ampersand on purpose. If the relay wrote it into the fragment unescaped, it
  // would split there and come back as "s". The user's JSON puts quotes and braces to the same
  // test.
  auto answer = testing::submitForm(*client_, site + "/apple-relay",
                                    platform::formQuery({{"code", "c-1"}, {"id_token", "a.b.c"}, {"state", "s&1"},
                                                         {"user", R"({"email":"e@x"})"}}));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 302);
  const auto location = testing::headerOf(*answer, "Location").value_or("");
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // location begins with the application's address and a fragment.
  EXPECT_EQ(location.rfind(std::string(AppleProviderService::kRelayedTo) + "#", 0), 0u) << location;
  // Comparing the whole map shows that no parameter was lost, added or altered on the way.
  EXPECT_EQ(platform::redirectParameters(location),
            (std::map<std::string, std::string>{
                {"code", "c-1"}, {"id_token", "a.b.c"}, {"state", "s&1"}, {"user", R"({"email":"e@x"})"}}));
}

TEST_F(SignInPagesTest, FacebookAppendsAnEmptyFragmentToRedirectsThatCarryNone) {
  const std::string redirect = std::string("fb") + emulator::FacebookProviderService::kAppId + "://authorize/";
  // Requests the dialog with the same parameters each time, so the outcome set beforehand is the
  // only thing that changes the address it answers.
  auto dialog = [&] {
    auto page = testing::visitPage(
        *client_, emulator_.baseUrl() + "/facebook/v18.0/dialog/oauth?" +
                      platform::formQuery({{"client_id", emulator::FacebookProviderService::kAppId},
                                           {"redirect_uri", redirect},
                                           {"state", "s-1"},
                                           {"response_type", "token"}}));
    EXPECT_TRUE(page && page->status == 302);
    return page ? testing::headerOf(*page, "Location").value_or("") : "";
  };
  const struct {
    emulator::SignInOutcome outcome;
    const char* ending;  // what follows the redirect address
  } cases[] = {
      // Facebook's documented cancel carries no state; the dialog's own does.
      {emulator::SignInOutcome::cancel,
       "?error_reason=user_denied&error=access_denied&error_description=Permissions%20error#_=_"},
      {emulator::SignInOutcome::closeDialog,
       "?error_code=4201&error_message=User%20canceled%20the%20Dialog%20flow&state=s-1#_=_"},
      {emulator::SignInOutcome::error, "?error=server_error&error_description=try%20later&state=s-1#_=_"},
  };
  for (const auto& c : cases) {
    emulator_.facebook().setOutcome(c.outcome);
    // Compares the complete address, which fixes the order and the escaping of the parameters as
    // well as the "#_=_" at the end.
    EXPECT_EQ(dialog(), redirect + c.ending);
  }
  // A grant puts its parameters in the fragment, so there is no query and nothing is appended. The
  // state is then read from that fragment.
  emulator_.facebook().setOutcome(emulator::SignInOutcome::grant);
  const auto granted = dialog();
  EXPECT_EQ(granted.find("#_=_"), std::string::npos);
  EXPECT_EQ(granted.find('?'), std::string::npos);
  EXPECT_EQ(platform::redirectParameters(granted)["state"], "s-1");
}

}  // namespace
}  // namespace zorvan
