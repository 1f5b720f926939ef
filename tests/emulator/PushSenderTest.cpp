/*
 * Runs the emulator's push sender against the library's own messaging client and checks what
 * arrives on the device's side. A Device object records each token, notification and data message
 * in its own vector, and the tests read those vectors after pumping the run loop until they reach
 * the expected sizes. The order of calls decides the outcome: a notification sent while the
 * client's stream is open counts as shown, while one sent after the client stopped is held and
 * counts as opened once it connects again. The last test goes round the messaging client and sends
 * plain HTTP requests to see which ones are refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/BoundedJson.h"
#include "platform/push/PushMessaging.h"
#include "platform/push/RemoteNotificationHandler.h"
#include "platform/push/UserNotificationCenter.h"
#include "platform/runtime/RunLoop.h"
#include "support/EmulatorFixture.h"

namespace zorvan {
namespace {

using emulator::Json;
using Kind = emulator::PushSenderService::Kind;

// What the device's side hears: tokens, notifications shown or opened, data messages.
class Device : public platform::PushMessagingDelegate, public platform::UserNotificationCenterDelegate {
 public:
  void didReceiveRegistrationToken(const std::string& token) override { tokens.push_back(token); }
  void willPresent(platform::UserNotificationCenter&, const platform::UserNotification& notification,
                   PresentationCompletion completion) override {
    // The notification is copied into the record because the tests compare it long after this call
    // has returned.
    shown.push_back(notification);
    completion(0);
  }
  void didReceive(platform::UserNotificationCenter&, const platform::UserNotificationResponse& response,
                  std::function<void()> completion) override {
    opened.push_back(response.notification);
    completion();
  }
  std::vector<std::string> tokens;
  std::vector<platform::UserNotification> shown;
  std::vector<platform::UserNotification> opened;
  std::vector<Value> data;
};

// The emulator's push sender against the library's own messaging client.
class PushSenderTest : public testing::EmulatorFixture {
 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    center_->setDelegate(device_);
    // The handler is installed through a free function, not on an object of this test, so it
    // outlives the test body until TearDown replaces it with null. It captures the shared pointer
    // by value, so the recorder stays alive as long as the handler does.
    platform::setRemoteNotificationHandler([device = device_](const Value& payload, auto completion) {
      device->data.push_back(payload);
      completion(platform::BackgroundFetchResult::newData);
    });
  }
  void TearDown() override {
    // A test that never calls connect leaves messaging_ null, as the one about refused requests
    // does. Otherwise the client is stopped and released before the base class takes down what the
    // client was built on.
    if (messaging_) messaging_->stop();
    messaging_.reset();
    platform::setRemoteNotificationHandler(nullptr);
    EmulatorFixture::TearDown();
  }
  // Registers the installation and waits until its stream is open; answers its token.
  std::string connect(const std::string& installation) {
    // A second connect in the same test replaces the client, so the earlier one is stopped first.
    // The Device and the notification center stay, and their records run on across both clients.
    if (messaging_) messaging_->stop();
    messaging_ = std::make_shared<platform::PushMessaging>(emulator_.baseUrl() + "/push/", installation, center_, client_);
    messaging_->setDelegate(device_);
    messaging_->registerForRemoteNotifications();
    // The count is what tells a new registration from an old one: a reconnecting installation gets
    // the same token again, so its value would not differ. With one token recorded before, the
    // wait ends at two. It is read after the registration call and so relies on the token being
    // delivered later, from the run loop.
    const std::size_t heard = device_->tokens.size();
    // Having the token is not enough. Until the sender sees the stream as connected, a message
    // would be held and arrive as opened instead of shown.
    EXPECT_TRUE(runUntil([&] { return device_->tokens.size() > heard && emulator_.push().connected(device_->tokens.back()); },
                         std::chrono::seconds(10)));
    // Answers an empty string if no token came, so the caller can stop there with its own
    // assertion.
    return device_->tokens.empty() ? std::string() : device_->tokens.back();
  }
  // Sends one request without the messaging client and waits for it. Answers the HTTP status, 0 if
  // the request ended without a response, or -1 if nothing arrived before the wait gave up.
  long status(const std::string& method, const std::string& path, const std::string& body = "") {
    platform::HttpRequest request;
    request.method = method;
    request.url = emulator_.baseUrl() + path;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = body;
    long answer = -1;
    bool done = false;
    client_->send(std::move(request), [&](platform::HttpResult result) {
      const auto* response = std::get_if<platform::HttpResponse>(&result);
      const long code = response ? response->status : 0;
      // The result is handed to the main loop, so `answer` and `done` are written where waitFor
      // looks at them. `code` is copied because the callback that holds it has returned by then.
      platform::dispatchMain([&, code] {
        answer = code;
        done = true;
      });
    });
    EXPECT_TRUE(waitFor(done));
    return answer;
  }

  std::shared_ptr<platform::UserNotificationCenter> center_ =
      std::make_shared<platform::UserNotificationCenter>(nullptr, platform::UserNotificationCenter::Prompt{});
  std::shared_ptr<Device> device_ = std::make_shared<Device>();
  std::shared_ptr<platform::PushMessaging> messaging_;
};

TEST_F(PushSenderTest, WhatTheSenderSendsReachesTheClientInTheShapeItReads) {
  const std::string token = connect("install-1");
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(emulator_.push().tokens(), std::vector<std::string>{token});
  EXPECT_EQ(messaging_->token(), token);

  // Without a kind the sender treats the payload as a data message, which goes to the remote
  // notification handler and not to the notification center. The returned id can be empty, so it
  // is tested before it is dereferenced.
  auto dataId = emulator_.push().send(token, Json{{"level", 5}, {"reward", "gems"}});
  auto titled = emulator_.push().send(token, Json{{"aps", {{"alert", {{"title", "Energy"}, {"body", "Full"}}}}}},
                                      Kind::notification);
  // Covers two variations at once: an alert that is a bare string, which becomes the body with an
  // empty title, and a payload that brings its own message id. The own id stays in userInfo, while
  // the notification's identifier is still the one the sender returned.
  auto plain = emulator_.push().send(token, Json{{"aps", {{"alert", "Come back"}}}, {"gcm.message_id", "own-id"}},
                                     Kind::notification);
  ASSERT_TRUE(dataId && titled && plain);
  EXPECT_FALSE(emulator_.push().send("nobody", Json{{"level", 1}}));
  // Must be an assertion that ends the test, since the checks below index into both vectors.
  ASSERT_TRUE(runUntil([&] { return device_->data.size() == 1 && device_->shown.size() == 2; }, std::chrono::seconds(10)));

  // A data message reaches the hook as its payload, with the sender's message id.
  EXPECT_EQ(device_->data[0], (Value{{"level", 5}, {"reward", "gems"}, {"gcm.message_id", *dataId}}));
  // Notifications that arrive while the client runs are shown, not opened, in the order sent.
  EXPECT_TRUE(device_->opened.empty());
  EXPECT_EQ(device_->shown[0].identifier, *titled);
  EXPECT_EQ(device_->shown[0].content.title, "Energy");
  EXPECT_EQ(device_->shown[0].content.body, "Full");
  EXPECT_EQ(device_->shown[0].content.userInfo["gcm.message_id"], *titled);
  EXPECT_EQ(device_->shown[1].identifier, *plain);
  EXPECT_EQ(device_->shown[1].content.title, "");
  EXPECT_EQ(device_->shown[1].content.body, "Come back");
  EXPECT_EQ(device_->shown[1].content.userInfo["gcm.message_id"], "own-id");
}

TEST_F(PushSenderTest, MessagesForAnAbsentDeviceAreHeldAndOpenedInOrderWhenItReconnects) {
  const std::string token = connect("install-1");
  messaging_->stop();
  // Stopping the client does not at once tell the sender. Without this wait the first message
  // could still be written to the closing stream and not be held.
  ASSERT_TRUE(runUntil([&] { return !emulator_.push().connected(token); }, std::chrono::seconds(10)));
  auto first = emulator_.push().send(token, Json{{"aps", {{"alert", "First"}}}}, Kind::notification);
  // Sent between the two notifications, but recorded in a vector of its own, so the checks cover
  // the order of the notifications and not where the data message falls among them.
  auto data = emulator_.push().send(token, Json{{"event", "sale"}});
  auto second = emulator_.push().send(token, Json{{"aps", {{"alert", "Second"}}}}, Kind::notification);
  ASSERT_TRUE(first && data && second);

  // The same installation registers again and gets the same token.
  EXPECT_EQ(connect("install-1"), token);
  // Counts registrations, not devices: two connects of one installation make 2 although the token
  // is the same.
  EXPECT_EQ(emulator_.push().registrationCount(), 2);
  ASSERT_TRUE(runUntil([&] { return device_->opened.size() == 2 && device_->data.size() == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(device_->opened[0].identifier, *first);
  EXPECT_EQ(device_->opened[1].identifier, *second);
  EXPECT_EQ(device_->opened[1].content.body, "Second");
  EXPECT_EQ(device_->data[0]["event"], "sale");
  EXPECT_TRUE(device_->shown.empty());
}

TEST_F(PushSenderTest, RegistrationsAndStreamsThatCannotBeServedAreRefused) {
  const struct {
    const char* name;
    const char* method;
    std::string path;
    std::string body;
    long status;
  } cases[] = {
      {"no body", "POST", "/push/register", "", 400},
      {"no installation", "POST", "/push/register", "{}", 400},
      {"an empty installation", "POST", "/push/register", R"({"installation":""})", 400},
      {"an installation that is no text", "POST", "/push/register", R"({"installation":5})", 400},
      {"a stream without a token", "GET", "/push/events", "", 404},
      {"a stream for an unknown token", "GET", "/push/events?token=nobody", "", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(status(c.method, c.path, c.body), c.status);
  }
  // A refused registration must leave nothing behind, so after all the cases the sender still
  // knows no token.
  EXPECT_TRUE(emulator_.push().tokens().empty());
}

}  // namespace
}  // namespace zorvan
