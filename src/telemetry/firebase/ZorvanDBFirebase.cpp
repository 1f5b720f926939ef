#include "telemetry/firebase/ZorvanDBFirebase.h"

#include "core/settings/ServiceAddresses.h"
#include "platform/firebase/FirebaseApp.h"

namespace zorvan {

namespace {

constexpr const char* kAuthError = "ZorvanDBFirebase auth error";
constexpr const char* kWriteError = "ZorvanDBFirebase write error";

// The cache key of a location: its full path.
std::string pathKey(const std::vector<std::string>& path) {
  std::string key;
  for (const auto& segment : path) key += (key.empty() ? "" : "/") + segment;
  return key;
}

std::string asText(const Value& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

std::optional<ZorvanDBFirebase::Clients> ZorvanDBFirebase::clients() {
  if (!firebase_->initialized()) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (clients_) return clients_;
  auto app = platform::firebaseApp();
  if (!app) return std::nullopt;
  const auto addresses = serviceAddresses();
  const std::string databaseUrl =
      !addresses.firebaseDatabase.empty() ? addresses.firebaseDatabase : app->databaseUrl.value_or("");
  if (databaseUrl.empty()) return std::nullopt;
  platform::FirebaseAuthClient::Options auth;
  auth.identityToolkitUrl = addresses.firebaseAuth;
  auth.secureTokenUrl = addresses.firebaseSecureToken;
  auth.apiKey = app->apiKey;
  clients_ = Clients{std::make_shared<platform::FirebaseAuthClient>(std::move(auth)),
                     std::make_shared<platform::RealtimeDatabaseClient>(databaseUrl)};
  return clients_;
}

void ZorvanDBFirebase::writeString(const std::string& value, const std::string& table, const std::string& field) {
  write({table, field}, Value(value));
}

void ZorvanDBFirebase::writeValue(const Value& value, const std::string& rootTable, const std::string& table,
                                  const std::string& field) {
  write({rootTable, table, field}, value);
}

void ZorvanDBFirebase::write(const std::vector<std::string>& path, const Value& value) {
  auto clients = this->clients();
  if (!clients) return;
  if (!platform::RealtimeDatabaseClient::isValidPath(path)) {
    logger_->verboseError(kWriteError, Error::make(-1, "not a database path: " + pathKey(path)));
    return;
  }
  auth_.get();  // the authentication service stands behind every write
  clients->auth->signInAnonymously([weakSelf = weak_from_this(), clients = *clients, path, value](
                                       const std::optional<platform::FirebaseUser>& user, const std::optional<Error>& error) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (!user) {
      self->logger_->verboseError(kAuthError, error);
      return;
    }
    const std::string text = asText(value);
    if (self->cache_->holds(pathKey(path), text)) return;
    self->send(clients, path, value, text, false);
  });
}

void ZorvanDBFirebase::send(const Clients& clients, const std::vector<std::string>& path, const Value& value,
                            const std::string& text, bool retried) {
  auto user = clients.auth->user();
  if (!user) return;
  clients.database->setValue(path, value, user->idToken, [weakSelf = weak_from_this(), clients, path, value, text, retried](
                                                             const std::optional<Error>& error) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (!error) {
      // Only a written value may stop the next write of the same value.
      self->cache_->set(pathKey(path), text);
      return;
    }
    if (error->code() == platform::RealtimeDatabaseClient::kPermissionDenied && !retried) {
      // The ID token expired meanwhile: once more with a fresh one.
      clients.auth->currentUser(true, [weakSelf, clients, path, value, text](const std::optional<platform::FirebaseUser>& user,
                                                                             const std::optional<Error>& authError) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (!user) {
          self->logger_->verboseError(kAuthError, authError);
          return;
        }
        self->send(clients, path, value, text, true);
      });
      return;
    }
    self->logger_->verboseError(kWriteError, error);
  });
}

void ZorvanDBFirebase::removeValue(const std::string& rootTable, const std::string& table, const std::string& field) {
  auto clients = this->clients();
  if (!clients) return;
  const std::vector<std::string> path{rootTable, table, field};
  if (!platform::RealtimeDatabaseClient::isValidPath(path)) return;
  // A later write of the value removed here must be sent again.
  cache_->removeUnder(pathKey(path));
  // The database takes no request without an ID token: the anonymous user signs in if needed.
  clients->auth->signInAnonymously([weakSelf = weak_from_this(), clients = *clients, path](
                                       const std::optional<platform::FirebaseUser>& user, const std::optional<Error>& error) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (!user) {
      self->logger_->verboseError(kAuthError, error);
      return;
    }
    clients.database->removeValue(path, user->idToken, [weakSelf, path](const std::optional<Error>& removeError) {
      auto self = weakSelf.lock();
      if (!self || !removeError) return;
      self->cache_->removeUnder(pathKey(path));
      self->logger_->verboseError(kWriteError, removeError);
    });
  });
}

void ZorvanDBFirebase::readValue(const std::string& table, const std::optional<std::string>& field,
                                 ReadCompletion completion) {
  auto clients = this->clients();
  if (!clients || !field) {
    if (completion) completion(std::nullopt, std::nullopt);
    return;
  }
  auto auth = clients->auth;
  clients->database->observe(
      {table, *field},
      [auth](bool force, std::function<void(const std::optional<std::string>&, const std::optional<Error>&)> give) {
        auth->currentUser(force, [give = std::move(give)](const std::optional<platform::FirebaseUser>& user,
                                                          const std::optional<Error>& error) {
          give(user ? std::optional<std::string>(user->idToken) : std::nullopt, error);
        });
      },
      [completion = std::move(completion)](const std::optional<Value>& value, const std::optional<Error>& error) {
        if (completion) completion(value, error);
      });
}

bool ZorvanDBFirebase::isThereError(const std::optional<Error>& error) {
  if (!error) return false;
  logger_->verboseError(kAuthError, error);
  return true;
}

}  // namespace zorvan
