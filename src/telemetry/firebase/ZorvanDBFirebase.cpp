/*
 * Queues writes and removals by database path and sends them one at a time for each path. A change
 * goes from enqueue() through the anonymous sign-in to sendNext(), then send(); sent() records the
 * outcome and calls sendNext() again, until the queue is empty or its front still waits for its
 * sign-in. mutex_ guards the clients, the queues and the ticket counter, and is released before a
 * request goes out. Write callbacks hold only a weak pointer, so the object must be owned by a
 * shared_ptr, or they end without doing anything.
 */
#include "telemetry/firebase/ZorvanDBFirebase.h"

#include <algorithm>

#include "core/settings/ServiceAddresses.h"
#include "platform/firebase/FirebaseApp.h"

namespace zorvan {

namespace {

constexpr const char* kAuthError = "ZorvanDBFirebase auth error";
constexpr const char* kWriteError = "ZorvanDBFirebase write error";

// The cache key of a location: its full path.
std::string pathKey(const std::vector<std::string>& path) {
  // {"players", "42", "name"} gives "players/42/name".
  std::string key;
  for (const auto& segment : path) key += (key.empty() ? "" : "/") + segment;
  return key;
}

std::string asText(const Value& value) {
  // A string is taken as it is, without JSON quotes; other values become compact JSON. Invalid
  // UTF-8 is replaced, where the default handler would throw.
  return value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

}  // namespace

// Builds both clients on the first call that finds everything in place and then keeps them. A
// failed attempt is not remembered, so a later call can still succeed once the app is configured.
std::optional<ZorvanDBFirebase::Clients> ZorvanDBFirebase::clients() {
  if (!firebase_->initialized()) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (clients_) return clients_;
  auto app = platform::firebaseApp();
  if (!app) return std::nullopt;
  const auto addresses = serviceAddresses();
  // An address from the service settings goes before the one in the app's own options.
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
  auto clients = this->clients();
  // Without clients the write is dropped, with no log line here.
  if (clients) enqueue(*clients, {table, field}, Value(value));
}

void ZorvanDBFirebase::writeValue(const Value& value, const std::string& rootTable, const std::string& table,
                                  const std::string& field) {
  auto clients = this->clients();
  if (clients) enqueue(*clients, {rootTable, table, field}, value);
}

void ZorvanDBFirebase::removeValue(const std::string& rootTable, const std::string& table, const std::string& field) {
  auto clients = this->clients();
  if (!clients) return;
  std::vector<std::string> path{rootTable, table, field};
  // Checked before the cache is touched, so an invalid path clears nothing.
  if (!platform::RealtimeDatabaseClient::isValidPath(path)) return;
  // A later write of the value removed here must be sent again.
  cache_->removeUnder(pathKey(path));
  // sent() clears the cache again, since an earlier write of this location may still be under way
  // and fill it after the call above.
  enqueue(*clients, std::move(path), std::nullopt);
}

void ZorvanDBFirebase::enqueue(const Clients& clients, std::vector<std::string> path, std::optional<Value> value) {
  const std::string key = pathKey(path);
  if (!platform::RealtimeDatabaseClient::isValidPath(path)) {
    logger_->verboseError(kWriteError, Error::make(-1, "not a database path: " + key));
    return;
  }
  std::uint64_t ticket;
  {
    std::lock_guard lock(mutex_);
    // Ticket and queue place are given under the same lock, so the queue stands in ticket order.
    ticket = ++tickets_;
    Location& location = locations_[key];
    Change change{ticket, std::move(path), std::move(value), {}, false};
    // The text form is what the cache compares and stores; a removal has none.
    if (change.value) change.text = asText(*change.value);
    location.waiting.push_back(std::move(change));
  }
  // The authentication service stands behind every write; the database takes no request without
  // the anonymous user's ID token.
  auth_.get();
  // The sign-in may answer late, when the queue has moved on, so the change is found again by its
  // ticket and not by a position or reference.
  clients.auth->signInAnonymously([weakSelf = weak_from_this(), clients, key, ticket](
                                      const std::optional<platform::FirebaseUser>& user, const std::optional<Error>& error) {
    auto self = weakSelf.lock();
    if (!self) return;
    {
      std::lock_guard lock(self->mutex_);
      auto location = self->locations_.find(key);
      if (location == self->locations_.end()) return;
      auto& waiting = location->second.waiting;
      auto change = std::find_if(waiting.begin(), waiting.end(), [&](const Change& c) { return c.ticket == ticket; });
      if (change == waiting.end()) return;
      if (user) {
        // Only marks the change as ready; sendNext() decides whether its turn has come.
        change->signedIn = true;
      } else {
        // Nothing is written and the cache is unchanged.
        waiting.erase(change);
        // While a change is being sent the entry must stay, because its `sending` flag keeps a
        // second request from starting.
        if (waiting.empty() && !location->second.sending) self->locations_.erase(location);
      }
    }
    if (!user) {
      self->logger_->verboseError(kAuthError, error);
      return;
    }
    self->sendNext(clients, key);
  });
}

void ZorvanDBFirebase::sendNext(const Clients& clients, const std::string& key) {
  std::optional<Change> next;
  {
    std::lock_guard lock(mutex_);
    auto location = locations_.find(key);
    // A change under way calls sendNext() itself when it ends, so nothing is lost by returning.
    if (location == locations_.end() || location->second.sending) return;
    auto& waiting = location->second.waiting;
    // A write of the value the location last took is skipped.
    while (!waiting.empty() && waiting.front().signedIn && waiting.front().value &&
           cache_->holds(key, waiting.front().text)) {
      // Only signed-in writes are dropped here; a removal has no value and so ends the loop. With
      // "5" and "5" queued, the first is sent and cached, and the second is dropped on its turn.
      waiting.pop_front();
    }
    if (waiting.empty()) {
      locations_.erase(location);
      return;
    }
    // A change still waiting for its sign-in holds back those behind it, even ready ones, which
    // keeps the order asked for.
    if (!waiting.front().signedIn) return;
    next = std::move(waiting.front());
    waiting.pop_front();
    // Set under the same lock that takes the change out, so a sendNext() on another thread cannot
    // start a second one.
    location->second.sending = true;
  }
  // Called without the lock: send() may go straight to sent(), which locks mutex_ again.
  send(clients, key, *next, false);
}

void ZorvanDBFirebase::send(const Clients& clients, const std::string& key, const Change& change, bool retried) {
  // The user is read at sending time, so the request carries the token current now and not the one
  // from when the change was queued.
  auto user = clients.auth->user();
  if (!user) {
    logger_->verboseError(kAuthError, Error::make(-1, "no signed-in user"));
    // Counts as a failed change, which frees the location for the next one.
    sent(clients, key, change, false);
    return;
  }
  // Holds its own copies of the key and the change, as the queue no longer has them and the answer
  // may come after this call returns.
  auto done = [weakSelf = weak_from_this(), clients, key, change, retried](const std::optional<Error>& error) {
    auto self = weakSelf.lock();
    if (!self) return;
    // `retried` allows one repeat; a second refusal is logged and ends the change like other
    // errors.
    if (error && error->code() == platform::RealtimeDatabaseClient::kPermissionDenied && !retried) {
      // The ID token expired meanwhile: once more with a fresh one.
      clients.auth->currentUser(true, [weakSelf, clients, key, change](const std::optional<platform::FirebaseUser>& user,
                                                                      const std::optional<Error>& authError) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (!user) {
          self->logger_->verboseError(kAuthError, authError);
          self->sent(clients, key, change, false);
          return;
        }
        self->send(clients, key, change, true);
      });
      // Leaves without sent(), so `sending` stays set and later changes of the location wait until
      // the repeat is over.
      return;
    }
    if (error) self->logger_->verboseError(kWriteError, error);
    self->sent(clients, key, change, !error);
  };
  if (change.value) {
    clients.database->setValue(change.path, *change.value, user->idToken, std::move(done));
  } else {
    clients.database->removeValue(change.path, user->idToken, std::move(done));
  }
}

// Each change taken from the queue must end here exactly once, or its location stays blocked. A
// failed write leaves the cache alone, so the same value can be sent again.
void ZorvanDBFirebase::sent(const Clients& clients, const std::string& key, const Change& change, bool done) {
  // The cache first: the next change of the location is checked against it once `sending` ends.
  if (!change.value) {
    // Whatever was cached at or below the location meanwhile is no longer there.
    cache_->removeUnder(key);
  } else if (done) {
    // Only a written value may stop the next write of the same value.
    cache_->set(key, change.text);
  }
  {
    std::lock_guard lock(mutex_);
    auto location = locations_.find(key);
    // An entry with nothing left to send is erased by sendNext(), not here.
    if (location != locations_.end()) location->second.sending = false;
  }
  sendNext(clients, key);
}

void ZorvanDBFirebase::readValue(const std::string& table, const std::optional<std::string>& field,
                                 ReadCompletion completion) {
  auto clients = this->clients();
  if (!clients || !field) {
    // Completes at once on the caller's thread, with neither a value nor an error.
    if (completion) completion(std::nullopt, std::nullopt);
    return;
  }
  // The callbacks hold the authentication client and not this object, so the observation does not
  // need the object to live on.
  auto auth = clients->auth;
  clients->database->observe(
      {table, *field},
      [auth](bool force, std::function<void(const std::optional<std::string>&, const std::optional<Error>&)> give) {
        // Hands the database a token whenever it asks; `force` is passed on to ask for a fresh
        // one. With no user it gets no token, but the error.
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
