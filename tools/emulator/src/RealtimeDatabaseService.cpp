/*
 * Keeps a JSON tree that clients read, write and watch over HTTP in the manner of the Firebase
 * Realtime Database. A request is resolved to a path and a user; a write changes the tree and then
 * notifies the streams, and a stream starts with the current value and follows with changes.
 * mutex_ guards the tree and the settings, while changes_ keeps a write and its notification
 * together. Where both are needed, changes_ is taken first, and mutex_ is released before the hub
 * is called, since the notification callback locks it again.
 */
#include "emulator/RealtimeDatabaseService.h"

#include <algorithm>

namespace zorvan::emulator {

namespace {

using Path = std::vector<std::string>;

bool validKey(const std::string& key) {
  if (key.empty() || key.size() > 768) return false;
  // Unsigned, so that the bytes of UTF-8 text from 0x80 up aren't negative and taken for control
  // characters.
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7f || c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/') return false;
  }
  return true;
}

// The keys of a path ("a/b", "/a/b/"); none when one breaks the key rules.
std::optional<Path> segments(const std::string& path) {
  Path out;
  std::size_t start = 0;
  while (start < path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string key = path.substr(start, end - start);
    // Empty parts are skipped, so "/a//b/" gives the keys a and b, and an empty path gives no
    // keys, which means the root.
    if (!key.empty()) {
      if (!validKey(key)) return std::nullopt;
      out.push_back(std::move(key));
    }
    start = end + 1;
  }
  return out;
}

// Gives one spelling for each path, without outer slashes, so it can serve as a key for writers,
// denied paths and subscribers.
std::string join(const Path& path) {
  std::string out;
  for (const auto& key : path) out += (out.empty() ? "" : "/") + key;
  return out;
}

// Compares whole keys, so "a" is no prefix of "ab". A path is a prefix of itself, and the root is
// a prefix of every path. The size test comes first because std::equal reads as many keys from the
// path as the prefix has.
bool isPrefix(const Path& prefix, const Path& path) {
  return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// Gives null when a key is missing or when the path leads through something that is no object. The
// result points into the tree, so it may be used only while the tree can't change.
const Json* find(const Json& tree, const Path& path) {
  const Json* node = &tree;
  for (const auto& key : path) {
    if (!node->is_object()) return nullptr;
    auto it = node->find(key);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return node;
}

Json valueAt(const Json& tree, const Path& path) {
  const Json* node = find(tree, path);
  return node ? *node : Json();
}

// Whether every key inside the value follows the key rules.
bool validKeys(const Json& value) {
  // A list of pending nodes replaces recursion, so deep nesting doesn't use up the call stack.
  std::vector<const Json*> pending{&value};
  while (!pending.empty()) {
    const Json* node = pending.back();
    pending.pop_back();
    if (node->is_object()) {
      for (auto it = node->begin(); it != node->end(); ++it) {
        if (!validKey(it.key())) return false;
        pending.push_back(&it.value());
      }
    } else if (node->is_array()) {
      for (const auto& item : *node) pending.push_back(&item);
    }
  }
  return true;
}

// The value as the database keeps it: no null members and no empty objects (an empty one is null).
Json normalised(const Json& value) {
  // Only object members are cleaned; an array stays as it is. {"a":{"b":null},"c":1} becomes
  // {"c":1}, because a is empty once b is dropped.
  if (!value.is_object()) return value;
  Json out = Json::object();
  for (auto it = value.begin(); it != value.end(); ++it) {
    Json child = normalised(it.value());
    if (!child.is_null()) out[it.key()] = std::move(child);
  }
  return out.empty() ? Json() : out;
}

Response permissionDenied() { return Response::json(Json{{"error", "Permission denied"}}, 401); }
Response invalidData() { return Response::json(Json{{"error", "Invalid data; couldn't parse JSON object, array, or value."}}, 400); }
Response invalidKey() {
  return Response::json(Json{{"error", "Invalid data; keys must be non-empty, at most 768 bytes, and can't contain \".\", \"#\", \"$\", \"/\", \"[\", \"]\" or control characters"}}, 400);
}

}  // namespace

RealtimeDatabaseService::RealtimeDatabaseService(std::shared_ptr<IdentityToolkitService> identity)
    : identity_(std::move(identity)) {}

void RealtimeDatabaseService::mount(Routes& routes) {
  for (const char* method : {"GET", "PUT", "PATCH", "DELETE"}) {
    // The capture is the path without ".json"; "/rtdb/.json" captures an empty text and so
    // addresses the root.
    routes.add(method, "/rtdb/(.*)\\.json", [this](const Request& r) { return handle(r); });
  }
}

Json RealtimeDatabaseService::settings(const std::string& baseUrl) const {
  return Json{{"firebaseDatabase", baseUrl + "/rtdb"}};
}

void RealtimeDatabaseService::serving(bool on) { hub_.setOpen(on); }

void RealtimeDatabaseService::setAddress(const std::string& baseUrl) {
  std::lock_guard lock(mutex_);
  address_ = baseUrl;
}

// Reads lineEnding_ without locking, so callers hold mutex_.
std::string RealtimeDatabaseService::event(const std::string& name, const Json& data) const {
  return "event: " + name + lineEnding_ + "data: " + data.dump() + lineEnding_ + lineEnding_;
}

// A denied path covers everything below it, but not the locations above. The caller holds mutex_.
bool RealtimeDatabaseService::readable(const Path& path) const {
  for (const auto& denied : unreadable_) {
    if (isPrefix(segments(denied).value_or(Path{}), path)) return false;
  }
  return true;
}

Response RealtimeDatabaseService::handle(const Request& request) {
  auto path = segments(request.captures.at(0));
  if (!path) return Response::json(Json{{"error", "Invalid path: Invalid token in path"}}, 400);
  auto token = request.queryItem("auth");
  auto uid = token ? identity_->userOf(*token) : std::nullopt;
  if (!uid) return permissionDenied();
  if (request.method == "GET") {
    {
      // Locked only for this check: stream() takes changes_ before mutex_, and calling it with
      // mutex_ held would reverse that order.
      std::lock_guard lock(mutex_);
      if (!readable(*path)) return permissionDenied();
    }
    if (request.header("Accept").value_or("").find("text/event-stream") != std::string::npos) {
      return stream(request, *path);
    }
    std::lock_guard lock(mutex_);
    return Response::json(valueAt(tree_, *path));
  }
  // Stays null for DELETE, which write() treats as a removal.
  Json body;
  if (request.method != "DELETE") {
    auto parsed = request.json();
    if (!parsed) return invalidData();
    body = *parsed;
    // A patch's own keys are paths ("a/b"), checked below; every key inside the values is one key.
    if (request.method == "PATCH" && body.is_object()) {
      for (const auto& child : body) {
        if (!validKeys(child)) return invalidKey();
      }
    } else if (!validKeys(body)) {
      return invalidKey();
    }
  }
  std::optional<Json> children;
  // Held until notify() is done, so streams get changes in the order in which they were written,
  // and no stream can be opened between a write and its notification.
  std::lock_guard changing(changes_);
  {
    std::lock_guard lock(mutex_);
    if (request.method == "PATCH") {
      if (!body.is_object()) return invalidData();
      // Every child path is checked before anything is written.
      std::vector<std::pair<Path, const Json*>> targets;
      // A patch of "users" with the key "a/name" targets users/a/name. The value pointers refer to
      // the body, which must stay unchanged until the writes are done.
      for (auto it = body.begin(); it != body.end(); ++it) {
        auto child = segments(it.key());
        // An empty child path would mean the patched location itself, so it is refused.
        if (!child || child->empty()) return invalidKey();
        Path full = *path;
        full.insert(full.end(), child->begin(), child->end());
        targets.emplace_back(std::move(full), &it.value());
      }
      for (const auto& [target, value] : targets) {
        write(target, *value);
        writers_[join(target)] = *uid;
      }
      children = body;
    } else {
      write(*path, body);
      writers_[join(*path)] = *uid;
    }
    // Counts requests: a patch with several children adds one.
    ++writes_;
  }
  notify(*path, children);
  return Response::json(body);
}

Response RealtimeDatabaseService::stream(const Request& request, const Path& path) {
  std::string initial, extra, revoked;
  std::chrono::milliseconds keepAlive;
  std::unique_lock changing(changes_);
  {
    std::lock_guard lock(mutex_);
    // The first request is sent on to the same target with a marker, and the stream opens only on
    // the second. The marker can be joined with "&" because handle() has already required the auth
    // parameter, so a query exists.
    if (!request.queryItem("redirected")) {
      Response hop(307, "application/json", "{}");
      hop.headers.emplace_back("Location", address_ + request.target + "&redirected=1");
      return hop;
    }
    ++streamsOpened_;
    // Paths in events are relative to the stream's location, so "/" stands for the whole watched
    // value.
    initial = event("put", Json{{"path", "/"}, {"data", valueAt(tree_, path)}});
    extra = forNewStreams_;
    keepAlive = keepAlive_;
    revoked = event("auth_revoked", Json("token expired"));
  }
  std::vector<std::string> first{initial};
  if (!extra.empty()) first.push_back(extra);
  // changes_ is still held here, so a change is either in the initial value or published to this
  // subscriber, neither lost nor sent twice. The auth parameter is present because handle() found
  // the user by it.
  auto subscriber = hub_.subscribe(join(path), std::move(first), identity_->expiryOf(*request.queryItem("auth")), revoked);
  changing.unlock();
  Response response(200, "text/event-stream");
  response.stream = [this, subscriber, keepAlive](const StreamWriter& write) {
    std::string keepAliveEvent;
    {
      std::lock_guard lock(mutex_);
      // Built when the stream starts to run, with the line ending of that moment; the interval was
      // fixed when the stream was opened.
      keepAliveEvent = event("keep-alive", Json());
    }
    hub_.pump(subscriber, write, keepAliveEvent, keepAlive);
  };
  return response;
}

// The caller holds mutex_. Sets the value at the path, creating parents as needed, or removes it
// when nothing is left of it after normalising.
void RealtimeDatabaseService::write(const Path& path, const Json& value) {
  const Json kept = normalised(value);
  if (path.empty()) {
    // The tree itself is kept an object, so clearing the root gives an empty object and not null.
    tree_ = kept.is_null() ? Json::object() : kept;
    return;
  }
  // levels[i] is the object that holds path[i], so levels[i] itself sits in levels[i - 1] under
  // path[i - 1].
  std::vector<Json*> levels;
  Json* node = &tree_;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    // A plain value in the way gives place to an object: with a = 5, writing 1 to a/b leaves
    // {"a":{"b":1}}.
    if (!node->is_object()) *node = Json::object();
    levels.push_back(node);
    node = &(*node)[path[i]];
  }
  if (!node->is_object()) *node = Json::object();
  levels.push_back(node);
  if (!kept.is_null()) {
    (*node)[path.back()] = kept;
    return;
  }
  // Removing a/b/c from {"a":{"b":{"c":1}}} empties b, which is erased from a, and then a, which
  // is erased from the root. The loop stops at the first parent that still has members, and the
  // root is never erased.
  node->erase(path.back());
  // Parents left empty are gone too.
  for (std::size_t i = levels.size() - 1; i > 0 && levels[i]->empty(); --i) levels[i - 1]->erase(path[i - 1]);
}

// Callers hold changes_ but not mutex_. For a change at users/a, a stream on users gets the path
// "/a", one on users/a gets "/", one on users/a/name gets its whole value again, and one on rooms
// gets nothing.
void RealtimeDatabaseService::notify(const Path& path, const std::optional<Json>& children) {
  hub_.publish([&](const std::string& key) -> std::optional<std::string> {
    const Path watched = segments(key).value_or(Path{});
    std::lock_guard lock(mutex_);
    if (isPrefix(watched, path)) {
      // The change is at or below the stream's location: sent as it was made.
      const Path relative(path.begin() + static_cast<std::ptrdiff_t>(watched.size()), path.end());
      const std::string at = "/" + join(relative);
      if (children) return event("patch", Json{{"path", at}, {"data", *children}});
      // Read back from the tree, so the event shows the value as it was kept, or null after a
      // removal.
      return event("put", Json{{"path", at}, {"data", valueAt(tree_, path)}});
    }
    if (!isPrefix(path, watched)) return std::nullopt;
    // The change is above the stream's location: its whole value again, when the change reached it.
    if (children) {
      // The index is valid: the first test failed and the second passed, so the watched path is
      // longer than the changed one.
      const std::string& below = watched[path.size()];
      bool reached = false;
      for (auto it = children->begin(); it != children->end() && !reached; ++it) {
        // Only the first key of a child path counts: "b/c" reaches a stream below b. Without a
        // slash, find() gives npos and substr() takes the whole key.
        reached = it.key().substr(0, it.key().find('/')) == below;
      }
      if (!reached) return std::nullopt;
    }
    return event("put", Json{{"path", "/"}, {"data", valueAt(tree_, watched)}});
  });
}

Json RealtimeDatabaseService::value(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return valueAt(tree_, segments(path).value_or(Path{}));
}

// Writes from within the process: streams are notified as for a request, but neither the write
// count nor the recorded writers change.
void RealtimeDatabaseService::setValue(const std::string& path, const Json& value) {
  const Path at = segments(path).value_or(Path{});
  std::lock_guard changing(changes_);
  {
    std::lock_guard lock(mutex_);
    write(at, value);
  }
  notify(at, std::nullopt);
}

// Streams at or above the path get one patch event with all the children, not one event for each.
void RealtimeDatabaseService::update(const std::string& path, const Json& children) {
  const Path at = segments(path).value_or(Path{});
  std::lock_guard changing(changes_);
  {
    std::lock_guard lock(mutex_);
    for (auto it = children.begin(); it != children.end(); ++it) {
      Path full = at;
      for (auto& key : segments(it.key()).value_or(Path{})) full.push_back(key);
      write(full, it.value());
    }
  }
  notify(at, children);
}

int RealtimeDatabaseService::writeCount() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

// Knows only the exact locations that were written: after a write to a/b, neither a nor a/b/c has
// a writer from it.
std::optional<std::string> RealtimeDatabaseService::writerOf(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = writers_.find(join(segments(path).value_or(Path{})));
  if (it == writers_.end()) return std::nullopt;
  return it->second;
}

// Counts the streams subscribed now, whereas streamsOpened() gives the total so far, without the
// redirected first requests.
int RealtimeDatabaseService::openStreams() const {
  return static_cast<int>(hub_.count([](const std::string&) { return true; }));
}

int RealtimeDatabaseService::streamsOpened() const {
  std::lock_guard lock(mutex_);
  return streamsOpened_;
}

void RealtimeDatabaseService::revokeStreams() {
  std::string last;
  {
    std::lock_guard lock(mutex_);
    // Built under the lock because event() needs it; the hub is called once it is released.
    last = event("auth_revoked", Json("token expired"));
  }
  hub_.end([](const std::string&) { return true; }, last);
}

void RealtimeDatabaseService::setKeepAliveInterval(std::chrono::milliseconds interval) {
  std::lock_guard lock(mutex_);
  keepAlive_ = interval;
}

void RealtimeDatabaseService::denyReads(const std::string& path) {
  const Path denied = segments(path).value_or(Path{});
  std::string last;
  {
    std::lock_guard lock(mutex_);
    // The rule is stored before the streams are ended, so a client that reconnects at once is
    // already refused. Joining gives the spelling that allowReads() erases by.
    unreadable_.insert(join(denied));
    last = event("cancel", Json());
  }
  // Ends the streams at or below the denied path; those above it go on.
  hub_.end([&](const std::string& key) { return isPrefix(denied, segments(key).value_or(Path{})); }, last);
}

void RealtimeDatabaseService::allowReads(const std::string& path) {
  std::lock_guard lock(mutex_);
  unreadable_.erase(join(segments(path).value_or(Path{})));
}

void RealtimeDatabaseService::setLineEnding(const std::string& ending) {
  std::lock_guard lock(mutex_);
  lineEnding_ = ending;
}

// The bytes go out as given, without event framing, so a caller can send any text.
void RealtimeDatabaseService::sendToStreams(const std::string& bytes) {
  hub_.publish([&](const std::string&) -> std::optional<std::string> { return bytes; });
}

void RealtimeDatabaseService::sendToNewStreams(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  // Sent right after the initial value of each stream opened from now on; an empty text switches
  // it off.
  forNewStreams_ = bytes;
}

}  // namespace zorvan::emulator
