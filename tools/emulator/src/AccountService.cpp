/*
 * Keeps the accounts and access tokens of the account service in memory and answers its HTTP
 * routes from them. Sign-in finds or creates an account and hands out a random token; later
 * requests bring that token back and authorised() turns it into the account. Handlers and public
 * methods that touch this state take mutex_, while authorised, issueToken, createAccount and the
 * find helpers take no lock, so their caller must hold it for as long as it uses the pointer or
 * reference they return. A deleted account stays in the map with a flag, and the find helpers pass
 * over it.
 */
#include "emulator/AccountService.h"

#include <ctime>

#include "JsonFields.h"
#include "RandomToken.h"

namespace zorvan::emulator {

namespace {
// Both hosts of the service share one set of accounts.
const std::string kPrefix = "/account(?:-dev)?/api/";

Response invalidToken() { return Response::error(401, AccountService::kInvalidToken, "invalid token"); }
Response badRequest(const std::string& message) {
  return Response::error(400, AccountService::kBadRequest, message);
}

// A guest is recognisable by portal_id 0. The photo member is left out, not sent as null, when the
// account has none.
Json accountJson(const AccountService::Account& a) {
  Json json{{"user_game_id", a.userGameId}, {"portal_id", a.portalId}, {"display_name", a.displayName}};
  if (a.photo) json["photo"] = *a.photo;
  return json;
}
}  // namespace

void AccountService::mount(Routes& routes) {
  // The optional group in the prefix lets one route serve "/account/api/auth/signin" and
  // "/account-dev/api/auth/signin", the two bases settings() hands out.
  routes.add("POST", kPrefix + "auth/signin", [this](const Request& r) { return signIn(r); });
  routes.add("GET", kPrefix + "auth/user_game", [this](const Request& r) { return userGame(r); });
  routes.add("DELETE", kPrefix + "auth/user_game", [this](const Request& r) { return deleteAccount(r); });
  routes.add("DELETE", kPrefix + "auth/user_game/unbind", [this](const Request& r) { return unbind(r); });
  routes.add("DELETE", kPrefix + "auth/logout", [this](const Request& r) { return logout(r); });
  routes.add("POST", kPrefix + "auth/mobile_flash", [this](const Request& r) { return flashToken(r); });
  routes.add("POST", kPrefix + "mobile_log", [this](const Request& r) { return mobileLog(r); });
}

Json AccountService::settings(const std::string& baseUrl) const {
  return Json{{"accountDev", baseUrl + "/account-dev/api/"}, {"accountProd", baseUrl + "/account/api/"}};
}

// Null stands for a missing bearer token, an unknown one and a deleted account alike; callers
// answer all three with 401. A ban plays no part here, since signIn checks it before issuing a
// token.
AccountService::Account* AccountService::authorised(const Request& request) {
  auto token = request.bearerToken();
  if (!token) return nullptr;
  auto it = tokens_.find(*token);
  if (it == tokens_.end()) return nullptr;
  auto account = accounts_.find(it->second);
  if (account == accounts_.end() || account->second.deleted) return nullptr;
  return &account->second;
}

// Earlier tokens of the account stay valid, so several devices can be signed in to it at once.
std::string AccountService::issueToken(std::int64_t userGameId) {
  std::string token = randomToken();
  tokens_[token] = userGameId;
  return token;
}

// portalId 0 is what marks a guest for findGuest, so full accounts must take theirs from the
// counter. The result refers to the entry in the map, not to the local copy, so a caller's later
// changes are kept.
AccountService::Account& AccountService::createAccount(const std::string& deviceId, bool guest) {
  Account a;
  a.userGameId = nextUserGameId_++;
  a.portalId = guest ? 0 : nextPortalId_++;
  a.displayName = (guest ? "Guest " : "Player ") + std::to_string(a.userGameId);
  a.deviceId = deviceId;
  return accounts_[a.userGameId] = a;
}

AccountService::Account* AccountService::findBySocialId(const std::string& socialId) {
  for (auto& [id, a] : accounts_) {
    if (a.deleted) continue;
    for (const auto& s : a.socialIds) {
      if (s == socialId) return &a;
    }
  }
  return nullptr;
}

// Binding gives a guest a portal id, after which it no longer matches here and the same device
// gets a fresh guest at its next device sign-in.
AccountService::Account* AccountService::findGuest(const std::string& deviceId) {
  for (auto& [id, a] : accounts_) {
    if (!a.deleted && a.portalId == 0 && a.deviceId == deviceId) return &a;
  }
  return nullptr;
}

Response AccountService::signIn(const Request& request) {
  auto body = request.json();
  if (!body || !body->is_object()) return badRequest("the body is no JSON object");
  // A missing grant_type stays an empty optional, equals neither text below and ends as
  // "unsupported grant_type".
  auto grantType = textField(*body, "grant_type");
  auto clientId = textField(*body, "client_id");
  if (!clientId) return badRequest("client_id is required");
  const std::string deviceId = textField(*body, "device_id").value_or("");

  std::lock_guard lock(mutex_);
  Account* account = nullptr;
  if (grantType == "device") {
    if (deviceId.empty()) return badRequest("device_id is required");
    account = findGuest(deviceId);
    if (!account) account = &createAccount(deviceId, true);
  } else if (grantType == "social") {
    auto provider = textField(*body, "provider");
    auto providerToken = textField(*body, "token");
    if (!provider || !providerToken) return badRequest("provider and token are required");
    // With no check set, every social sign-in is refused. The check runs while mutex_ is held, so
    // it must not call back into this service.
    if (!socialTokenCheck_ || !socialTokenCheck_(*provider, *providerToken)) {
      return Response::error(401, kInvalidToken, "the provider token is not valid");
    }
    // Provider and token together are the identity: provider "p" with token "t" becomes "p:t", and
    // another token text from the same provider means another account.
    const std::string socialId = *provider + ":" + *providerToken;
    auto binding = body->find("is_binding");
    // Only the JSON boolean true asks for binding; the text "true" or the number 1 counts as
    // false.
    const bool isBinding = binding != body->end() && binding->is_boolean() && binding->get<bool>();
    Account* bound = findBySocialId(socialId);
    Account* guest = isBinding && !deviceId.empty() ? findGuest(deviceId) : nullptr;
    if (guest) {
      // Refused before the guest is touched, so a failed binding leaves both accounts as they
      // were. A binding request from a device without a guest falls through to an ordinary social
      // sign-in.
      if (bound && bound != guest) {
        return Response::error(400, kSocialIsAlreadyBusied, "the social account is already bound to another account");
      }
      // Binding turns the device's guest into a full account with its progress.
      guest->portalId = nextPortalId_++;
      guest->displayName = "Player " + std::to_string(guest->userGameId);
      guest->socialIds.push_back(socialId);
      account = guest;
    } else if (bound) {
      account = bound;
    } else {
      account = &createAccount(deviceId, false);
      account->socialIds.push_back(socialId);
    }
  } else {
    return badRequest("unsupported grant_type");
  }
  // The branches above all set account or return, so it is not null here. A banned user is turned
  // away before a token exists.
  if (account->banned) return Response::error(403, kUserBan, "the user is banned");
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  // "expires" is a point in time in Unix seconds, "expires_in" the same lifetime counted from now.
  return Response::json(Json{{"access_token", issueToken(account->userGameId)},
                             {"expires", now + kTokenLifetime},
                             {"expires_in", kTokenLifetime},
                             {"token_type", "Bearer"}});
}

// Signs in by login without an HTTP request. Unlike the social grant, a login that already has an
// account wins over binding: the device's guest is left alone and no conflict is reported.
AccountService::IssuedToken AccountService::signInOwnAccount(const std::string& login, const std::string& deviceId,
                                                             bool isBinding) {
  std::lock_guard lock(mutex_);
  const std::string ownId = "tarvo:" + login;
  Account* account = findBySocialId(ownId);
  Account* guest = isBinding && !account && !deviceId.empty() ? findGuest(deviceId) : nullptr;
  if (guest) {
    guest->portalId = nextPortalId_++;
    guest->displayName = "Player " + std::to_string(guest->userGameId);
    account = guest;
  } else if (!account) {
    account = &createAccount(deviceId, false);
  }
  // An account found by ownId already carries it; a new or freshly bound one gets it here, so that
  // the next sign-in with this login finds it.
  if (account->socialIds.empty() || account->socialIds.back() != ownId) account->socialIds.push_back(ownId);
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  return IssuedToken{issueToken(account->userGameId), now + kTokenLifetime, kTokenLifetime};
}

Response AccountService::userGame(const Request& request) {
  std::lock_guard lock(mutex_);
  Account* account = authorised(request);
  if (!account) return invalidToken();
  return Response::json(accountJson(*account));
}

Response AccountService::logout(const Request& request) {
  std::lock_guard lock(mutex_);
  if (!authorised(request)) return invalidToken();
  // authorised() succeeded, so the bearer token is present and can be dereferenced. Other tokens
  // of the account keep working.
  tokens_.erase(*request.bearerToken());
  return Response::json(Json::object());
}

Response AccountService::deleteAccount(const Request& request) {
  std::lock_guard lock(mutex_);
  Account* account = authorised(request);
  if (!account) return invalidToken();
  auto body = request.json();
  if (!body || !body->is_object() || !textField(*body, "client_id")) return badRequest("client_id is required");
  // The record is kept, so account() and accounts() still show it with the flag set, while the
  // device's next guest sign-in creates a new account.
  account->deleted = true;
  // All tokens of the account go, not just the one that made the request.
  std::erase_if(tokens_, [&](const auto& entry) { return entry.second == account->userGameId; });
  return Response::json(Json::object());
}

// Counts a progress reset on the account; its portal id, social ids and tokens stay as they are.
Response AccountService::unbind(const Request& request) {
  std::lock_guard lock(mutex_);
  Account* account = authorised(request);
  if (!account) return invalidToken();
  ++account->progressResets;
  return Response::json(Json::object());
}

Response AccountService::flashToken(const Request& request) {
  std::lock_guard lock(mutex_);
  if (!authorised(request)) return invalidToken();
  // This token is not entered in tokens_, so it does not work as a bearer token for the other
  // routes.
  return Response::json(Json{{"token", randomToken(24)}});
}

Response AccountService::mobileLog(const Request& request) {
  std::lock_guard lock(mutex_);
  LogUpload upload;
  // Logs may come from a player who is not signed in, but a header that is sent must lead to an
  // account; a stale token gets 401 and the upload is not kept.
  if (request.header("Authorization")) {
    Account* account = authorised(request);
    if (!account) return invalidToken();
    upload.userGameId = account->userGameId;
  }
  const FormPart* file = request.part("file");
  if (!file) return badRequest("the part file is required");
  upload.file = file->data;
  if (const FormPart* device = request.part("device_id")) upload.deviceId = device->data;
  logUploads_.push_back(std::move(upload));
  return Response::json(Json::object(), 201);
}

// Applies the same test as authorised() to a bare token text and answers with the id, which stays
// usable after the lock is gone.
std::optional<std::int64_t> AccountService::accountOfToken(const std::string& accessToken) const {
  std::lock_guard lock(mutex_);
  auto it = tokens_.find(accessToken);
  if (it == tokens_.end()) return std::nullopt;
  auto account = accounts_.find(it->second);
  if (account == accounts_.end() || account->second.deleted) return std::nullopt;
  return it->second;
}

// Returns a copy, for deleted accounts too; none means the id was never given out.
std::optional<AccountService::Account> AccountService::account(std::int64_t userGameId) const {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(userGameId);
  if (it == accounts_.end()) return std::nullopt;
  return it->second;
}

std::vector<AccountService::Account> AccountService::accounts() const {
  std::lock_guard lock(mutex_);
  std::vector<Account> out;
  for (const auto& [id, a] : accounts_) out.push_back(a);
  return out;
}

std::vector<AccountService::LogUpload> AccountService::logUploads() const {
  std::lock_guard lock(mutex_);
  return logUploads_;
}

// Takes the find-or-create step of the device grant directly. Repeated calls for one device give
// different tokens for the same guest.
std::string AccountService::signInGuest(const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  Account* account = findGuest(deviceId);
  if (!account) account = &createAccount(deviceId, true);
  return issueToken(account->userGameId);
}

void AccountService::setSocialTokenCheck(
    std::function<bool(const std::string& provider, const std::string& token)> check) {
  std::lock_guard lock(mutex_);
  socialTokenCheck_ = std::move(check);
}

// An unknown id is ignored. Tokens already issued are not withdrawn.
void AccountService::setBanned(std::int64_t userGameId, bool banned) {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(userGameId);
  if (it != accounts_.end()) it->second.banned = banned;
}

}  // namespace zorvan::emulator
