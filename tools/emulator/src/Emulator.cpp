/*
 * Runs the services behind one local HTTP or HTTPS server. The constructor creates them, links
 * those that depend on each other and mounts their routes; listen() binds the port, tells the
 * services their address and starts the server thread. Each request then goes through
 * State::handle(), which records it, applies a fault set for its path and otherwise lets the
 * matching service answer. Faults, recorded requests and the observer are shared between server
 * threads and callers under the state's mutex.
 */
#include "emulator/Emulator.h"

#include <httplib.h>
#include <sys/socket.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "SelfSignedCertificate.h"

namespace zorvan::emulator {

// The thread runs inside the http object, so it must be joined before that object goes; stop()
// keeps this order.
struct Emulator::Server {
  std::unique_ptr<httplib::Server> http;
  std::thread thread;
};

// What the request handlers use. The mutex guards everything but the routes, which the constructor
// fills before a server can run.
struct Emulator::State {
  Routes routes;

  mutable std::mutex mutex;
  std::condition_variable stopped;
  bool stopping = false;
  std::map<std::string, Fault> faults;
  std::vector<Request> requests;
  std::function<void(const Request&)> observer;

  // A positive count goes down with each use, and at 0 the entry stays but no longer applies; -1
  // is not counted and lasts until it is replaced or cleared. With times 2, two requests meet the
  // fault and the third goes to the service. The caller gets a copy, so it can work without the
  // lock.
  std::optional<Fault> takeFault(const std::string& path) {
    std::lock_guard lock(mutex);
    auto it = faults.find(path);
    if (it == faults.end() || it->second.times == 0) return std::nullopt;
    if (it->second.times > 0) --it->second.times;
    return it->second;
  }

  void record(const Request& request) {
    std::function<void(const Request&)> notify;
    {
      std::lock_guard lock(mutex);
      requests.push_back(request);
      notify = observer;
    }
    // Called outside the lock, because the observer may itself call requests() or setFault(),
    // which would deadlock on this mutex. It runs before the fault is looked up, so a fault it
    // sets can already apply to this request.
    if (notify) notify(request);
  }

  // Sleeps for the delay, or less when the emulator stops meanwhile.
  void wait(std::chrono::milliseconds delay) {
    if (delay.count() <= 0) return;
    std::unique_lock lock(mutex);
    // The condition also covers a stop that came before the wait began, whose notification would
    // otherwise be missed.
    stopped.wait_for(lock, delay, [&] { return stopping; });
  }

  Response answer(Request& request, const std::optional<Fault>& fault) {
    // A fault with a status or a body replaces the service's answer, and the handler does not run.
    if (fault && (fault->status || fault->body)) {
      return Response{fault->status.value_or(200), fault->contentType.value_or("application/json"),
                      fault->body.value_or("")};
    }
    Response response;
    // match() also fills the request's captures, which handlers read, so it has to come before the
    // call.
    const Routes::Handler* handler = routes.match(request.method, request.path, request.captures);
    if (!handler) {
      response = Response::error(404, 404, "no such endpoint");
    } else {
      try {
        response = (*handler)(request);
      } catch (const std::exception& e) {
        // An exception from a service becomes an answer with its text, so the client can see what
        // went wrong.
        response = Response::error(500, 500, e.what());
      }
    }
    if (fault && fault->contentType) response.contentType = *fault->contentType;
    return response;
  }

  void handle(const httplib::Request& in, httplib::Response& out) {
    Request request;
    request.method = in.method;
    request.remotePort = in.remote_port;
    request.remoteAddress = in.remote_addr;
    request.path = in.path;
    request.target = in.target;
    auto q = in.target.find('?');
    // The query is kept as it came, without decoding: "/a?x=1&y=2" leaves "x=1&y=2". Without a
    // question mark it stays empty.
    if (q != std::string::npos) request.query = in.target.substr(q + 1);
    for (const auto& [name, value] : in.headers) request.headers.emplace_back(name, value);
    request.body = in.body;
    for (const auto& [name, file] : in.files) {
      request.parts.push_back(FormPart{file.name, file.filename, file.content_type, file.content});
    }
    // Recorded before any fault, so delayed and dropped requests are listed too.
    record(request);

    auto fault = takeFault(request.path);
    if (fault) wait(fault->delay);
    // What the service answered is lost to the fault below.
    if (fault && fault->serviceRunsFirst) answer(request, std::nullopt);
    if (fault && fault->resetConnection) {
      // The headers promise a body that never comes: the client sees the connection drop.
      out.set_content_provider(64, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
      return;
    }
    Response response = answer(request, fault);
    out.status = response.status;
    for (const auto& [name, value] : response.headers) out.set_header(name, value);
    if (response.stream) {
      // The stream runs after this function has returned, so the callback takes it over by move. A
      // false result from the inner function tells the stream that the client can no longer be
      // written to.
      out.set_chunked_content_provider(response.contentType, [stream = std::move(response.stream)](size_t, httplib::DataSink& sink) {
        stream([&sink](const std::string& chunk) { return sink.is_writable() && sink.write(chunk.data(), chunk.size()); });
        sink.done();
        return true;
      });
      return;
    }
    out.set_content(response.body, response.contentType.c_str());
  }
};

// Members are built in the order in which the class declares them, not in the order of this list,
// so a service has to be declared after those passed to it.
Emulator::Emulator()
    : account_(std::make_shared<AccountService>()),
      store_(std::make_shared<StoreService>()),
      billing_(std::make_shared<BillingService>(account_, store_)),
      payStation_(std::make_shared<PayStationService>(billing_)),
      monitoring_(std::make_shared<MonitoringService>()),
      geoip_(std::make_shared<GeoipService>()),
      parameters_(std::make_shared<ParameterService>()),
      portal_(std::make_shared<PortalService>()),
      skins_(std::make_shared<SkinService>()),
      firebaseProject_(std::make_shared<FirebaseProject>()),
      installations_(std::make_shared<InstallationsService>(firebaseProject_)),
      remoteConfig_(std::make_shared<RemoteConfigService>(firebaseProject_, installations_)),
      trackingConsent_(std::make_shared<TrackingConsentService>()),
      identityToolkit_(std::make_shared<IdentityToolkitService>(firebaseProject_)),
      database_(std::make_shared<RealtimeDatabaseService>(identityToolkit_)) {
  services_ = {account_, billing_, monitoring_, geoip_, parameters_, portal_, skins_};
  services_.insert(services_.end(), {installations_, remoteConfig_, trackingConsent_, store_});
  services_.push_back(crashes_);
  services_.push_back(sentry_);
  services_.insert(services_.end(), {identityToolkit_, database_});
  services_.push_back(payStation_);
  ok_ = std::make_shared<OkProviderService>();
  yandex_ = std::make_shared<YandexProviderService>();
  facebook_ = std::make_shared<FacebookProviderService>();
  vk_ = std::make_shared<VkProviderService>();
  apple_ = std::make_shared<AppleProviderService>();
  providers_ = {ok_, yandex_, facebook_, vk_, apple_};
  for (const auto& provider : providers_) services_.push_back(provider);
  // Ties social sign-in to the providers: a token is good when one of them accepts it under the
  // given provider name. The list is captured by copy, so the check does not depend on this
  // object.
  account_->setSocialTokenCheck([providers = providers_](const std::string& provider, const std::string& token) {
    for (const auto& p : providers) {
      if (p->accepts(provider, token)) return true;
    }
    return false;
  });
  services_.push_back(ownAccountPage_);
  firebaseAnalytics_ = std::make_shared<FirebaseAnalyticsService>(firebaseProject_);
  services_.insert(services_.end(), {firebaseAnalytics_, adjust_, tiktok_});
  services_.push_back(push_);
  state_ = std::make_unique<State>();
  // Comes last, since a service added to the list after this would have no routes.
  for (const auto& service : services_) service->mount(state_->routes);
}

Emulator::~Emulator() { stop(); }

// Port 0 takes any free port. Returns the port in use, or -1 on failure; while a server is
// running, the call changes nothing and returns the current port.
int Emulator::start(int port) { return listen(std::make_unique<httplib::Server>(), port, "http"); }

int Emulator::startTls(int port) {
  auto certificate = SelfSignedCertificate::make();
  if (!certificate.certificate) return -1;
  // The server copies the certificate and key into its own TLS context.
  auto server = std::make_unique<httplib::SSLServer>(certificate.certificate.get(), certificate.key.get());
  if (!server->is_valid()) return -1;
  return listen(std::move(server), port, "https");
}

int Emulator::listen(std::unique_ptr<httplib::Server> http, int port, const std::string& scheme) {
  if (server_) return port_;
  State* s = state_.get();
  {
    std::lock_guard lock(s->mutex);
    // Left true by an earlier stop(); without this reset, delays would end at once after a
    // restart.
    s->stopping = false;
  }
  // A delayed or streamed answer occupies one of these threads for as long as it lasts.
  http->new_task_queue = [threads = serverThreads_] { return new httplib::ThreadPool(threads); };
  http->set_keep_alive_max_count(100000);
  // Idle kept-alive connections hold a server thread until this passes, stop() included.
  http->set_keep_alive_timeout(1);
  // Headers and body go out in separate writes; without this each answer waits for a delayed ACK.
  http->set_tcp_nodelay(true);
  auto handler = [s](const httplib::Request& in, httplib::Response& out) { s->handle(in, out); };
  // httplib passes on every path for these methods; choosing the endpoint is left to the routes,
  // so an unknown path gets the emulator's own 404.
  http->Get(".*", handler);
  http->Post(".*", handler);
  http->Delete(".*", handler);
  http->Put(".*", handler);
  http->Patch(".*", handler);

  // The packaged httplib listens with a queue of five connections waiting to be accepted; a client
  // whose connection comes beyond them loses the handshake's last packet and waits for a resend.
  // Once bound, its socket listens again with the deepest queue the system allows.
  auto listening = std::make_shared<int>(-1);
  // This replaces httplib's default options, so they are applied explicitly. The descriptor is
  // shared because the callback is kept by the server beyond this function.
  http->set_socket_options([listening](int sock) {
    httplib::default_socket_options(sock);
    *listening = sock;
  });
  int bound = -1;
  if (port == 0) {
    bound = http->bind_to_any_port("127.0.0.1");
  } else if (http->bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) return -1;
  if (*listening >= 0) ::listen(*listening, SOMAXCONN);
  // The pay station sends the player back to the billing host, which is this server.
  payStation_->setReturnUrl(scheme + "://127.0.0.1:" + std::to_string(bound) + PayStationService::kReturnPath);
  database_->setAddress(scheme + "://127.0.0.1:" + std::to_string(bound));
  for (const auto& service : services_) service->serving(true);
  auto server = std::make_unique<Server>();
  // The thread takes the plain pointer, which stays valid when the unique_ptr is moved into the
  // new Server below.
  server->thread = std::thread([running = http.get()] { running->listen_after_bind(); });
  // stop() is only heard once the server runs.
  for (int i = 0; i < 5000 && !http->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server->http = std::move(http);
  server_ = std::move(server);
  port_ = bound;
  scheme_ = scheme;
  return port_;
}

// Does nothing when no server runs, so the destructor can call it in any case. The order matters:
// joining waits for requests in progress, so delayed ones are woken and the services are told
// before the server is stopped and joined.
void Emulator::stop() {
  if (!server_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->stopped.notify_all();
  for (const auto& service : services_) service->serving(false);
  server_->http->stop();
  if (server_->thread.joinable()) server_->thread.join();
  server_.reset();
  port_ = -1;
}

// After stop() the port in this address is -1, so take it, and the settings built from it, while
// the server runs.
std::string Emulator::baseUrl() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }

Json Emulator::settingsJson() const {
  Json settings = Json::object();
  // Merges the services' settings into one object; for a key given twice, the service later in the
  // list wins.
  for (const auto& service : services_) settings.update(service->settings(baseUrl()));
  return settings;
}

bool Emulator::writeSettingsFile(const std::string& path) const {
  std::ofstream out(path, std::ios::trunc);
  out << settingsJson().dump(2) << '\n';
  // False when the file could not be opened, as the failed stream then ignores the output.
  return static_cast<bool>(out);
}

void Emulator::setFault(const std::string& path, Fault fault) {
  std::lock_guard lock(state_->mutex);
  // Replaces a fault already set for the path, together with what was left of its count.
  state_->faults[path] = std::move(fault);
}

void Emulator::clearFaults() {
  std::lock_guard lock(state_->mutex);
  state_->faults.clear();
}

std::vector<Request> Emulator::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

void Emulator::clearRequests() {
  std::lock_guard lock(state_->mutex);
  state_->requests.clear();
}

void Emulator::setRequestObserver(std::function<void(const Request&)> observer) {
  std::lock_guard lock(state_->mutex);
  // An empty function turns notification off. A request that has already copied the old observer
  // may still call it after this returns.
  state_->observer = std::move(observer);
}

}  // namespace zorvan::emulator
