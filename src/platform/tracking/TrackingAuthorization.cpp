/*
 * Keeps the tracking decision as an integer in the user defaults and derives the advertising
 * identifier from it. A request is answered from the stored status, from the prompt's fixed answer
 * or from the consent service, in that order. The last two can decide an open question, and each
 * route ends in answerRequest, which stores a decided answer before telling the requester.
 * advertisingIdentifier reads the status on each call, so a changed decision takes effect at the
 * next call.
 */
#include "platform/tracking/TrackingAuthorization.h"

#include <cstdlib>
#include <mutex>

#include "platform/crypto/RandomBytes.h"
#include "platform/json/BoundedJson.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/ProcessInstance.h"
#include "platform/text/HexDigits.h"

namespace zorvan::platform {

namespace {

constexpr const char* kIdentifierKey = "advertising_identifier";

// Allocated once and never deleted, so it can still be used while other statics are being
// destroyed.
ProcessInstance<TrackingAuthorization>& instance() {
  static auto* process = new ProcessInstance<TrackingAuthorization>([] {
    return std::make_shared<LocalTrackingAuthorization>(standardUserDefaults(),
                                                        LocalTrackingAuthorization::promptFromEnvironment());
  });
  return *process;
}

// A random (version 4) UUID in upper case. The two masks set the version and variant bits: 0xff
// becomes 0x4f in byte 6 and 0xbf in byte 8. Dashes before bytes 4, 6, 8 and 10 give groups of
// 8-4-4-4-12 digits, 36 characters in all, the length advertisingIdentifier checks for.
std::string newUuid() {
  std::string bytes = randomBytes(16);
  bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += upperHexDigit(static_cast<unsigned char>(bytes[i]) >> 4);
    text += upperHexDigit(static_cast<unsigned char>(bytes[i]));
  }
  return text;
}

// Keeps a decided answer, then tells the requester.
void answerRequest(UserDefaults& defaults, TrackingAuthorizationStatus answer,
                   const TrackingAuthorization::Completion& completion) {
  // An open answer is not stored, so the next request asks again. A decided one is stored first,
  // so a completion that reads the status already finds it.
  if (answer != TrackingAuthorizationStatus::notDetermined) {
    defaults.set(LocalTrackingAuthorization::kStatusKey, static_cast<std::int64_t>(answer));
  }
  if (completion) completion(answer);
}

}  // namespace

// Names are matched whole and with their case: "Authorized" gives none.
std::optional<TrackingAuthorizationStatus> trackingStatusFromName(const std::string& name) {
  if (name == "authorized") return TrackingAuthorizationStatus::authorized;
  if (name == "denied") return TrackingAuthorizationStatus::denied;
  if (name == "restricted") return TrackingAuthorizationStatus::restricted;
  if (name == "notDetermined") return TrackingAuthorizationStatus::notDetermined;
  return std::nullopt;
}

LocalTrackingAuthorization::LocalTrackingAuthorization(std::shared_ptr<UserDefaults> defaults, Prompt prompt,
                                                       std::shared_ptr<HttpClient> http)
    : defaults_(std::move(defaults)), prompt_(std::move(prompt)), http_(std::move(http)) {}

LocalTrackingAuthorization::Prompt LocalTrackingAuthorization::promptFromEnvironment() {
  Prompt prompt;
  const char* answer = std::getenv("ZORVAN_TRACKING_ANSWER");
  if (!answer || !*answer) return prompt;
  const std::string text = answer;
  // An address is recognised by its prefix alone. Any other text that is no status name leaves the
  // default, denied.
  if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0) {
    prompt.url = text;
  } else if (auto status = trackingStatusFromName(text)) {
    prompt.fixed = *status;
  }
  return prompt;
}

// A missing value, another type or a number outside 0 to 3 reads as notDetermined, so a stored 7
// is never cast to a status that does not exist.
TrackingAuthorizationStatus LocalTrackingAuthorization::status() const {
  auto stored = defaults_->object(kStatusKey);
  if (!stored || !stored->is_number_integer()) return TrackingAuthorizationStatus::notDetermined;
  const auto value = stored->get<std::int64_t>();
  if (value < 0 || value > 3) return TrackingAuthorizationStatus::notDetermined;
  return static_cast<TrackingAuthorizationStatus>(value);
}

// Overwrites the decision without asking. Setting notDetermined opens the question again for the
// next request.
void LocalTrackingAuthorization::setStatus(TrackingAuthorizationStatus status) {
  defaults_->set(kStatusKey, static_cast<std::int64_t>(status));
}

// Both callbacks hold the defaults by shared pointer and do not use this object, so it may be
// destroyed before the answer comes.
void LocalTrackingAuthorization::requestAuthorization(Completion completion) {
  const auto current = status();
  // A stored decision wins over the prompt: with denied stored and a url set, the answer is denied
  // and no request is sent.
  if (current != TrackingAuthorizationStatus::notDetermined || prompt_.url.empty()) {
    const auto answer = current != TrackingAuthorizationStatus::notDetermined ? current : prompt_.fixed;
    // Posted even though the answer is known, because the completion must not run on the caller's
    // thread.
    globalExecutor().post(
        [defaults = defaults_, answer, completion = std::move(completion)] { answerRequest(*defaults, answer, completion); });
    return;
  }
  HttpRequest request;
  request.url = prompt_.url;
  request.acceptableContentTypes = {"application/json"};
  auto http = http_ ? http_ : httpClient();
  http->send(std::move(request), [defaults = defaults_, completion = std::move(completion)](HttpResult result) {
    // No answer from the player leaves the decision open.
    auto answer = TrackingAuthorizationStatus::notDetermined;
    if (const auto* response = std::get_if<HttpResponse>(&result); response && response->status == 200) {
      auto body = parseJson(response->body);
      if (body && body->is_object() && body->contains("status") && (*body)["status"].is_string()) {
        // An unknown name such as "maybe" keeps notDetermined, just as a failed request does.
        answer = trackingStatusFromName((*body)["status"].get<std::string>()).value_or(answer);
      }
    }
    answerRequest(*defaults, answer, completion);
  });
}

std::shared_ptr<TrackingAuthorization> trackingAuthorization() { return instance().get(); }
void setTrackingAuthorization(std::shared_ptr<TrackingAuthorization> authorization) {
  instance().set(std::move(authorization));
}

// Withdrawing the permission does not erase the stored identifier, so the same one comes back when
// tracking is authorised again.
std::string advertisingIdentifier(const TrackingAuthorization& authorization, UserDefaults& defaults) {
  if (authorization.status() != TrackingAuthorizationStatus::authorized) return kZeroAdvertisingIdentifier;
  // Makes reading and creating one step within the process; otherwise two first callers could each
  // make an identifier and one would return a value that was then overwritten.
  static auto* mutex = new std::mutex;
  std::lock_guard lock(*mutex);
  // A stored value of another type or length is replaced by a new identifier.
  if (auto stored = defaults.object(kIdentifierKey); stored && stored->is_string() && stored->get_ref<const std::string&>().size() == 36) {
    return stored->get<std::string>();
  }
  std::string identifier = newUuid();
  defaults.set(kIdentifierKey, identifier);
  return identifier;
}

}  // namespace zorvan::platform
