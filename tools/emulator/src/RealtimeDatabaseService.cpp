#include "emulator/RealtimeDatabaseService.h"

namespace zorvan::emulator {

namespace {

std::optional<std::vector<std::string>> segments(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string key = path.substr(start, end - start);
    if (!key.empty()) {
      if (key.size() > 768) return std::nullopt;
      for (unsigned char c : key) {
        if (c < 0x20 || c == 0x7f || c == '.' || c == '$' || c == '#' || c == '[' || c == ']') return std::nullopt;
      }
      out.push_back(std::move(key));
    }
    start = end + 1;
  }
  return out;
}

const Json* find(const Json& tree, const std::vector<std::string>& path) {
  const Json* node = &tree;
  for (const auto& key : path) {
    if (!node->is_object()) return nullptr;
    auto it = node->find(key);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return node;
}

Response permissionDenied() { return Response::json(Json{{"error", "Permission denied"}}, 401); }

std::string event(const std::string& name, const Json& data) {
  return "event: " + name + "\ndata: " + data.dump() + "\n\n";
}

std::string join(const std::vector<std::string>& path) {
  std::string out;
  for (const auto& key : path) out += (out.empty() ? "" : "/") + key;
  return out;
}

}  // namespace

RealtimeDatabaseService::RealtimeDatabaseService(std::shared_ptr<IdentityToolkitService> identity)
    : identity_(std::move(identity)) {}

void RealtimeDatabaseService::mount(Routes& routes) {
  for (const char* method : {"GET", "PUT", "PATCH", "DELETE"}) {
    routes.add(method, "/rtdb/(.*)\\.json", [this](const Request& r) { return handle(r); });
  }
}

Json RealtimeDatabaseService::settings(const std::string& baseUrl) const {
  return Json{{"firebaseDatabase", baseUrl + "/rtdb"}};
}

void RealtimeDatabaseService::serving(bool on) { hub_.setOpen(on); }

Response RealtimeDatabaseService::handle(const Request& request) {
  auto path = segments(request.captures.at(0));
  if (!path) return Response::json(Json{{"error", "Invalid path: Invalid token in path"}}, 400);
  auto token = request.queryItem("auth");
  if (!token || !identity_->userOf(*token)) return permissionDenied();
  if (request.method == "GET" && request.header("Accept").value_or("").find("text/event-stream") != std::string::npos) {
    return stream(request, *path);
  }
  std::unique_lock lock(mutex_);
  if (request.method == "GET") {
    const Json* node = find(tree_, *path);
    return Response::json(node ? *node : Json());
  }
  Json body;
  if (request.method != "DELETE") {
    auto parsed = request.json();
    if (!parsed) return Response::json(Json{{"error", "Invalid data; couldn't parse JSON object."}}, 400);
    body = *parsed;
  }
  if (request.method == "PATCH") {
    if (!body.is_object()) return Response::json(Json{{"error", "Invalid data; couldn't parse JSON object."}}, 400);
    for (auto it = body.begin(); it != body.end(); ++it) {
      auto child = *path;
      child.push_back(it.key());
      write(child, it.value());
    }
  } else {
    write(*path, body);
  }
  ++writes_;
  lock.unlock();
  notify();
  return Response::json(body);
}

Response RealtimeDatabaseService::stream(const Request& request, const std::vector<std::string>& path) {
  if (!request.queryItem("redirected")) {
    Response hop(307, "application/json", "{}");
    hop.headers.emplace_back("Location", request.target + "&redirected=1");
    return hop;
  }
  std::string initial;
  std::chrono::milliseconds keepAlive;
  {
    std::lock_guard lock(mutex_);
    const Json* node = find(tree_, path);
    initial = event("put", Json{{"path", "/"}, {"data", node ? *node : Json()}});
    keepAlive = keepAlive_;
  }
  auto subscriber = hub_.subscribe(join(path), {initial});
  Response response(200, "text/event-stream");
  response.stream = [this, subscriber, keepAlive](const StreamWriter& write) {
    hub_.pump(subscriber, write, "event: keep-alive\ndata: null\n\n", keepAlive);
  };
  return response;
}

void RealtimeDatabaseService::write(const std::vector<std::string>& path, const Json& value) {
  if (path.empty()) {
    tree_ = value.is_object() ? value : Json::object();
    return;
  }
  Json* node = &tree_;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    if (!node->is_object()) *node = Json::object();
    node = &(*node)[path[i]];
  }
  if (!node->is_object()) *node = Json::object();
  if (value.is_null()) {
    node->erase(path.back());
  } else {
    (*node)[path.back()] = value;
  }
}

void RealtimeDatabaseService::notify() {
  // Each stream hears its whole value again: simple, and what a put at "/" means.
  hub_.publish([this](const std::string& key) -> std::optional<std::string> {
    std::lock_guard lock(mutex_);
    auto path = segments(key).value_or(std::vector<std::string>{});
    const Json* node = find(tree_, path);
    return event("put", Json{{"path", "/"}, {"data", node ? *node : Json()}});
  });
}

Json RealtimeDatabaseService::value(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const Json* node = find(tree_, segments(path).value_or(std::vector<std::string>{}));
  return node ? *node : Json();
}

void RealtimeDatabaseService::setValue(const std::string& path, const Json& value) {
  {
    std::lock_guard lock(mutex_);
    write(segments(path).value_or(std::vector<std::string>{}), value);
  }
  notify();
}

int RealtimeDatabaseService::writeCount() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

int RealtimeDatabaseService::openStreams() const {
  return static_cast<int>(hub_.count([](const std::string&) { return true; }));
}

void RealtimeDatabaseService::revokeStreams() {
  hub_.end([](const std::string&) { return true; }, event("auth_revoked", Json("token expired")));
}

void RealtimeDatabaseService::setKeepAliveInterval(std::chrono::milliseconds interval) {
  std::lock_guard lock(mutex_);
  keepAlive_ = interval;
}

}  // namespace zorvan::emulator
