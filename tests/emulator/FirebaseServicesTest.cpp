// The emulator's Identity Toolkit, Secure Token, Installations and Realtime Database, held to the
// services' rules.
#include <gtest/gtest.h>

#include <strings.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "platform/eventstream/EventStream.h"
#include "platform/json/BoundedJson.h"
#include "platform/url/PercentEncoding.h"
#include "support/EmulatorFixture.h"

namespace zorvan {
namespace {

using emulator::Json;

// One reply, read whole. status stays 0 when no HTTP response came, and a body that is not JSON is
// held as a plain JSON string.
struct Answer {
  long status = 0;
  Json body;
  platform::HttpHeaders headers;
  // Identity Toolkit's error code: the message up to " : ".
  std::string code() const {
    if (!body.is_object() || !body.contains("error") || !body["error"].is_object()) return {};
    const std::string message = body["error"].value("message", "");
    // Without " : " find() returns npos and substr() keeps the whole message; "A : b" gives "A".
    return message.substr(0, message.find(" : "));
  }
  std::string header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return {};
  }
};

// The events of one stream, read on a thread of its own until the server ends it or the reader goes.
class StreamReader {
 public:
  // The thread starts in the body, once the members it uses are built. It captures `this`, so a
  // reader must stay at one address.
  explicit StreamReader(std::string url) : connection_(options(std::move(url))) {
    thread_ = std::thread([this] {
      // run() holds this thread until the stream ends and calls back for each event on the way.
      // events_ and end_ change under the mutex, as the test's thread reads them meanwhile.
      auto end = connection_.run([this](const platform::ServerSentEvent& event) {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        changed_.notify_all();
      });
      std::lock_guard lock(mutex_);
      // Setting end_ also wakes a waiter that asked for more events than will come, which would
      // otherwise sit out its 10 seconds.
      end_ = end;
      changed_.notify_all();
    });
  }
  ~StreamReader() {
    // The order matters: cancel() makes run() return, and without it join() would wait for the
    // server to end the stream. A thread that is destroyed before it is joined terminates the
    // program.
    connection_.cancel();
    thread_.join();
  }
  // The events so far once there are at least n (or the stream ended), waiting at most 10 s.
  std::vector<platform::ServerSentEvent> events(std::size_t n) {
    std::unique_lock lock(mutex_);
    // The predicate covers early wake-ups and events that came before the wait. On a timeout the
    // list may be shorter than n, so check its size before indexing it.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= n || end_; });
    return events_;
  }
  // Waits (at most 10 s) for the stream to end.
  bool ended() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return end_.has_value(); });
  }

 private:
  // Static, because the constructor calls it while the first member is still being built.
  static platform::EventStreamConnection::Options options(std::string url) {
    platform::EventStreamConnection::Options options;
    options.url = std::move(url);
    return options;
  }

  platform::EventStreamConnection connection_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<platform::ServerSentEvent> events_;
  std::optional<platform::EventStreamEnd> end_;
  std::thread thread_;
};

// Data that does not parse becomes the string "no JSON", so a comparison with an expected object
// fails and shows it.
Json data(const platform::ServerSentEvent& event) { return platform::parseJson(event.data).value_or(Json("no JSON")); }

class FirebaseServicesTest : public testing::EmulatorFixture {
 protected:
  Answer send(const std::string& method, const std::string& path, const std::string& body = {},
              platform::HttpHeaders headers = {}) {
    platform::HttpRequest request;
    request.method = method;
    request.url = emulator_.baseUrl() + path;
    request.headers = std::move(headers);
    if (!body.empty() || method == "PUT" || method == "PATCH" || method == "POST") request.body = body;
    std::promise<platform::HttpResult> result;
    client_->send(std::move(request), [&](platform::HttpResult r) { result.set_value(std::move(r)); });
    // get() has no time limit, and the local promise can be captured by reference because the
    // function does not go on before the callback has filled it.
    auto answered = result.get_future().get();
    Answer answer;
    if (const auto* response = std::get_if<platform::HttpResponse>(&answered)) {
      answer.status = response->status;
      answer.headers = response->headers;
      answer.body = platform::parseJson(response->body).value_or(Json(response->body));
    }
    return answer;
  }
  std::string key() const { return "?key=" + emulator_.firebaseProject().apiKey; }
  Answer signUp(platform::HttpHeaders headers = {}) {
    headers.emplace_back("Content-Type", "application/json");
    return send("POST", "/identitytoolkit/v1/accounts:signUp" + key(), R"({"returnSecureToken":true})", headers);
  }
  Answer refresh(const std::string& token, platform::HttpHeaders headers = {}) {
    headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    // The token is percent-encoded because a + or & in it would be read as part of the form.
    return send("POST", "/securetoken/v1/token" + key(),
                "grant_type=refresh_token&refresh_token=" + platform::percentEncode(token), headers);
  }
  // A signed-up user's ID token.
  std::string idToken() {
    auto user = signUp();
    EXPECT_EQ(user.status, 200);
    return user.body.value("idToken", "");
  }
  // `path` goes into the address as it is, so a caller can pass escapes such as %5B; the token is
  // encoded here.
  std::string database(const std::string& path, const std::string& token) {
    return "/rtdb/" + path + ".json?auth=" + platform::percentEncode(token);
  }
  // Handed out by pointer, as a StreamReader cannot be moved: it owns a mutex, and its thread
  // holds its address.
  std::unique_ptr<StreamReader> listen(const std::string& path, const std::string& token) {
    return std::make_unique<StreamReader>(emulator_.baseUrl() + database(path, token));
  }
};

TEST_F(FirebaseServicesTest, RefreshTokensOfGoneUsersAreRefusedWithTheServicesCodes) {
  struct Case {
    const char* code;
    std::function<void(emulator::IdentityToolkitService&, const std::string& uid)> act;
  };
  const std::vector<Case> cases{
      {"USER_DISABLED", [](auto& service, const std::string& uid) { service.disableUser(uid); }},
      {"USER_NOT_FOUND", [](auto& service, const std::string& uid) { service.deleteUser(uid); }},
      {"TOKEN_EXPIRED", [](auto& service, const std::string& uid) { service.revokeRefreshTokens(uid); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto user = signUp();
    ASSERT_EQ(user.status, 200);
    const std::string refreshToken = user.body["refreshToken"];
    const std::string uid = user.body["localId"];
    // The refresh before the action shows that the token was good, so the refusal after it comes
    // from the action.
    auto refreshed = refresh(refreshToken);
    ASSERT_EQ(refreshed.status, 200);
    EXPECT_EQ(refreshed.body["user_id"], uid);
    EXPECT_EQ(refreshed.body["access_token"], refreshed.body["id_token"]);
    c.act(emulator_.identityToolkit(), uid);
    auto refused = refresh(refreshToken);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.code(), c.code);
    EXPECT_EQ(refused.body["error"]["code"], 400);
    EXPECT_EQ(refused.body["error"]["errors"][0]["domain"], "global");
  }
  auto unknown = refresh("rt-never-issued");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.code(), "INVALID_REFRESH_TOKEN");
  // The request's own shape is checked first.
  auto form = send("POST", "/securetoken/v1/token" + key(), "grant_type=password",
                   {{"Content-Type", "application/x-www-form-urlencoded"}});
  EXPECT_EQ(form.code(), "INVALID_GRANT_TYPE");
  EXPECT_EQ(send("POST", "/securetoken/v1/token" + key(), "grant_type=refresh_token&refresh_token=x",
                 {{"Content-Type", "application/json"}})
                .status,
            400);
  EXPECT_EQ(send("POST", "/identitytoolkit/v1/accounts:signUp?key=wrong", "{}", {{"Content-Type", "application/json"}}).status,
            400);
}

TEST_F(FirebaseServicesTest, AnonymousSignUpsAreLimitedPerClientAddress) {
  emulator_.identityToolkit().setSignUpLimit(2);
  EXPECT_EQ(signUp().status, 200);
  EXPECT_EQ(signUp().status, 200);
  auto third = signUp();
  EXPECT_EQ(third.status, 400);
  EXPECT_EQ(third.code(), "TOO_MANY_ATTEMPTS_TRY_LATER");
  // The refused attempt is neither counted nor given a user.
  EXPECT_EQ(emulator_.identityToolkit().signUpCount(), 2);
  EXPECT_EQ(emulator_.identityToolkit().users().size(), 2u);
}

TEST_F(FirebaseServicesTest, AKeyRestrictedToABundleNeedsItsHeader) {
  // Signed up before the restriction, as the loop needs a refresh token to show that refreshing is
  // held to the header too.
  auto earlier = signUp();
  emulator_.identityToolkit().restrictKeyToBundle("com.example.game");
  for (const auto& headers : std::vector<platform::HttpHeaders>{{}, {{"X-Ios-Bundle-Identifier", "com.example.other"}}}) {
    auto refused = signUp(headers);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body["error"]["status"], "PERMISSION_DENIED");
    EXPECT_EQ(refresh(earlier.body["refreshToken"], headers).status, 403);
  }
  EXPECT_EQ(signUp({{"X-Ios-Bundle-Identifier", "com.example.game"}}).status, 200);
  EXPECT_EQ(refresh(earlier.body["refreshToken"], {{"X-Ios-Bundle-Identifier", "com.example.game"}}).status, 200);
}

TEST_F(FirebaseServicesTest, InstallationsRefuseWhatTheServiceRefusesInGooglesErrorShape) {
  const auto& project = emulator_.firebaseProject();
  const std::string installations = "/installations/v1/projects/" + project.projectNumber + "/installations";
  const platform::HttpHeaders withKey = {{"Content-Type", "application/json"}, {"x-goog-api-key", project.apiKey}};
  auto create = [&](const std::string& fid, platform::HttpHeaders headers, const std::string& appId) {
    return send("POST", installations,
                Json{{"fid", fid}, {"authVersion", "FIS_v2"}, {"appId", appId}, {"sdkVersion", "t"}}.dump(), headers);
  };
  auto generate = [&](const std::string& fid, const std::string& authorization) {
    // An empty `authorization` leaves the header out, which is a different case from a wrong one.
    auto headers = withKey;
    if (!authorization.empty()) headers.emplace_back("Authorization", authorization);
    return send("POST", installations + "/" + fid + "/authTokens:generate",
                Json{{"installation", {{"sdkVersion", "t"}, {"appId", project.appId}}}}.dump(), headers);
  };
  // 22 characters of the URL-safe Base64 alphabet. The first, d, has the value 29, or 011101 in
  // six bits, so the id starts with 0111; A, with the value 0, does not.
  const std::string fid = "dIsVQ2QVRT-TW_kb2jt8Ke";
  auto made = create(fid, withKey, project.appId);
  ASSERT_EQ(made.status, 200);
  EXPECT_EQ(made.body["fid"], fid);
  EXPECT_EQ(made.body["name"], "projects/" + project.projectNumber + "/installations/" + fid);
  // 604800 seconds are 7 × 86400, or seven days.
  EXPECT_EQ(made.body["authToken"]["expiresIn"], "604800s");
  const std::string refreshToken = made.body.value("refreshToken", "");
  ASSERT_FALSE(refreshToken.empty());
  auto renewed = generate(fid, "FIS_v2 " + refreshToken);
  ASSERT_EQ(renewed.status, 200);
  EXPECT_TRUE(emulator_.installations().authorizes(fid, renewed.body.value("token", "")));
  EXPECT_FALSE(emulator_.installations().authorizes("eIsVQ2QVRT-TW_kb2jt8Ke", renewed.body.value("token", "")));

  // The lambdas run in the loop below. Their requests are refused, so fid and its refresh token
  // stay usable for the next rows and for the deletion after the loop.
  const struct {
    const char* name;
    std::function<Answer()> call;
    long status;
    const char* statusText;
  } refusals[] = {
      {"no API key", [&] { return create(fid, {{"Content-Type", "application/json"}}, project.appId); }, 403,
       "PERMISSION_DENIED"},
      {"another API key",
       [&] { return create(fid, {{"Content-Type", "application/json"}, {"x-goog-api-key", "AIzaWrong"}}, project.appId); },
       400, "INVALID_ARGUMENT"},
      {"a fid too short", [&] { return create("dIsVQ2QVRT-TW_kb2jt8K", withKey, project.appId); }, 400,
       "INVALID_ARGUMENT"},
      {"a fid whose first bits are not 0111", [&] { return create("AIsVQ2QVRT-TW_kb2jt8Ke", withKey, project.appId); },
       400, "INVALID_ARGUMENT"},
      {"a fid with another alphabet", [&] { return create("dIsVQ2QVRT+TW/kb2jt8Ke", withKey, project.appId); }, 400,
       "INVALID_ARGUMENT"},
      {"another app", [&] { return create(fid, withKey, "1:1:ios:ff"); }, 400, "INVALID_ARGUMENT"},
      {"an unknown installation", [&] { return generate("eIsVQ2QVRT-TW_kb2jt8Ke", "FIS_v2 " + refreshToken); }, 404,
       "NOT_FOUND"},
      {"another refresh token", [&] { return generate(fid, "FIS_v2 fisr-forged"); }, 401, "UNAUTHENTICATED"},
      {"the refresh token as a bearer", [&] { return generate(fid, "Bearer " + refreshToken); }, 401,
       "UNAUTHENTICATED"},
      {"no authorization", [&] { return generate(fid, ""); }, 401, "UNAUTHENTICATED"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    auto refused = r.call();
    EXPECT_EQ(refused.status, r.status);
    EXPECT_EQ(refused.body["error"]["code"], r.status);
    EXPECT_EQ(refused.body["error"]["status"], r.statusText);
    EXPECT_TRUE(refused.body["error"]["message"].is_string());
  }
  // A deleted installation is unknown from then on, and its tokens stop working.
  emulator_.installations().deleteInstallation(fid);
  EXPECT_EQ(generate(fid, "FIS_v2 " + refreshToken).status, 404);
  EXPECT_FALSE(emulator_.installations().authorizes(fid, renewed.body.value("token", "")));
}

TEST_F(FirebaseServicesTest, AStreamIsRedirectedToAnAbsoluteAddressThenHearsEachChangeAsTheServiceSendsIt) {
  const std::string token = idToken();
  // The plain client stops at the 307 and so shows the redirect; the StreamReader below starts
  // from the same kind of address and gets its events nonetheless.
  auto hop = send("GET", database("rooms/r1", token), {}, {{"Accept", "text/event-stream"}});
  EXPECT_EQ(hop.status, 307);
  EXPECT_EQ(hop.header("Location").rfind(emulator_.baseUrl() + "/rtdb/rooms/r1.json?", 0), 0u) << hop.header("Location");

  // Written before the stream opens, so that the first event carries a snapshot of this value.
  ASSERT_EQ(send("PUT", database("rooms/r1", token), R"({"name":"one","players":{"p1":true}})").status, 200);
  auto stream = listen("rooms/r1", token);
  // Waiting for that event keeps the writes below out of the snapshot; a write that came before it
  // would change event 0 and be missing as an event of its own.
  ASSERT_EQ(stream->events(1).size(), 1u);
  EXPECT_EQ(send("PUT", database("rooms/r1/players/p2", token), "true").status, 200);
  // A key with a slash reaches into a child, and null deletes: p1 goes while p2 stays. The stream
  // hears the patch as it was sent.
  EXPECT_EQ(send("PATCH", database("rooms/r1", token), R"({"name":"two","players/p1":null})").status, 200);
  EXPECT_EQ(send("PUT", database("rooms/r2", token), "1").status, 200);  // elsewhere: not heard
  EXPECT_EQ(send("DELETE", database("rooms/r1/players/p2", token)).status, 200);
  // This patch is written above the node listened to, so the stream gets a put of the whole node
  // instead. With p1 and p2 gone, {"name":"three"} is what remains of it.
  EXPECT_EQ(send("PATCH", database("rooms", token), R"({"r1/name":"three"})").status, 200);
  EXPECT_EQ(send("PUT", database("rooms", token), R"({"r1":{"name":"four"}})").status, 200);

  const std::vector<std::pair<std::string, Json>> expected{
      {"put", {{"path", "/"}, {"data", {{"name", "one"}, {"players", {{"p1", true}}}}}}},
      {"put", {{"path", "/players/p2"}, {"data", true}}},
      {"patch", {{"path", "/"}, {"data", {{"name", "two"}, {"players/p1", nullptr}}}}},
      {"put", {{"path", "/players/p2"}, {"data", nullptr}}},
      {"put", {{"path", "/"}, {"data", {{"name", "three"}}}}},
      {"put", {{"path", "/"}, {"data", {{"name", "four"}}}}},
  };
  // One snapshot and five of the six writes, as the one to rooms/r2 is not heard: 1 + 5 = 6.
  auto events = stream->events(expected.size());
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(events[i].event, expected[i].first) << i;
    EXPECT_EQ(data(events[i]), expected[i].second) << i;
  }
  // The database keeps no empty object: the last player gone, "players" is gone.
  EXPECT_EQ(emulator_.database().value("rooms"), (Json{{"r1", {{"name", "four"}}}}));
}

TEST_F(FirebaseServicesTest, StreamsHearKeepAliveThenCancelOrAuthRevokedAndEnd) {
  emulator_.database().setKeepAliveInterval(std::chrono::milliseconds(50));
  const std::string token = idToken();
  auto kept = listen("a", token);
  auto denied = listen("b/c", token);
  // The stream opens with the current value, so the keep-alive is the second event.
  auto events = kept->events(2);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[1].event, "keep-alive");
  EXPECT_EQ(events[1].data, "null");

  // The stream must be up before reads are denied, or it could be refused at its start instead of
  // hearing the cancel.
  ASSERT_GE(denied->events(1).size(), 1u);
  // The denial of b covers b/c below it, while a stays readable.
  emulator_.database().denyReads("b");
  ASSERT_TRUE(denied->ended());
  // The stream has ended, so this returns what there is at once; 100 need not be reached.
  events = denied->events(100);
  EXPECT_EQ(events.back().event, "cancel");
  EXPECT_EQ(send("GET", database("b/c", token)).status, 401);
  EXPECT_EQ(send("GET", database("a", token)).status, 200);

  // A token that passes its expiry ends its streams.
  emulator_.identityToolkit().setTokenLifetime(1);
  auto expiring = listen("a", idToken());
  ASSERT_TRUE(expiring->ended());
  events = expiring->events(100);
  EXPECT_EQ(events.back().event, "auth_revoked");
  EXPECT_TRUE(data(events.back()).is_string());
}

TEST_F(FirebaseServicesTest, DatabaseWritesFollowTheKeyRules) {
  const std::string token = idToken();
  EXPECT_EQ(send("PUT", database("a", token), R"({"b.c":1})").status, 400);
  EXPECT_EQ(send("PATCH", database("a", token), R"({"b":{"$x":1}})").status, 400);
  // %5B and %5D are [ and ], which are refused in a path as . and $ are in the keys above.
  EXPECT_EQ(send("PUT", database("a%5Bb%5D", token), "1").status, 400);
  EXPECT_EQ(send("PUT", database("a", "not-a-token"), "1").status, 401);
  // The four refused writes leave the count at 0, the one with a made-up token included.
  EXPECT_EQ(emulator_.database().writeCount(), 0);
  EXPECT_EQ(send("PUT", database("a", token), R"({"b":{},"c":null,"d":1})").status, 200);
  // An empty object and null both store nothing, so of the three keys d remains.
  EXPECT_EQ(emulator_.database().value("a"), (Json{{"d", 1}}));
}

}  // namespace
}  // namespace zorvan
