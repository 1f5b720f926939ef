#include "platform/http/CurlHttpClient.h"

#include <curl/curl.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <variant>
#include <mutex>
#include <vector>

#include <zorvan/ZorvanVersion.h>

#include "platform/files/RegularFile.h"
#include "platform/http/ContentType.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/RunLoop.h"

namespace zorvan::platform {

namespace {

// Idle transfer handles kept for reuse.
constexpr std::size_t kPooledHandles = 16;

void initialiseCurlOnce() {
  static std::once_flag once;
  // Never cleaned up: other threads of the game may still use libcurl while the process exits.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool hasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

bool hasHeader(const HttpHeaders& headers, const char* name) {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name) == 0) return true;
  }
  return false;
}

// A form file streamed as libcurl sends it.
size_t readFile(char* buffer, size_t size, size_t count, void* file) {
  const size_t n = std::fread(buffer, 1, size * count, static_cast<FILE*>(file));
  return n == 0 && std::ferror(static_cast<FILE*>(file)) ? CURL_READFUNC_ABORT : n;
}

int seekFile(void* file, curl_off_t offset, int origin) {
  return fseeko(static_cast<FILE*>(file), static_cast<off_t>(offset), origin) == 0 ? CURL_SEEKFUNC_OK
                                                                                 : CURL_SEEKFUNC_FAIL;
}

void closeFile(void* file) { std::fclose(static_cast<FILE*>(file)); }

// A request its caller built, answered through a completion on the worker or on the main queue.
class CompletionExchange final : public HttpExchange {
 public:
  CompletionExchange(HttpRequest request, HttpClient::Completion completion, bool onMain)
      : request_(std::move(request)), completion_(std::move(completion)), onMain_(onMain) {}
  std::variant<HttpRequest, HttpFailure> request() override { return std::move(request_); }
  bool answered(HttpResult result) override {
    if (!completion_) return false;
    if (!onMain_) {
      completion_(std::move(result));
      return false;
    }
    result_ = std::move(result);
    return true;
  }
  void deliver() override { completion_(std::move(result_)); }

 private:
  HttpRequest request_;
  HttpClient::Completion completion_;
  const bool onMain_;
  HttpResult result_;
};

void logFailedAnswer(const std::string& what) {
  logSink()->write(LogLevel::error, "Zorvan error: reading an HTTP answer failed: " + what);
}

// Runs the exchange's reading of its answer; what it throws is logged, never let out of the thread.
bool readAnswer(HttpExchange& exchange, HttpResult result) {
  try {
    return exchange.answered(std::move(result));
  } catch (const std::exception& e) {
    logFailedAnswer(e.what());
  } catch (...) {
    logFailedAnswer("unknown exception");
  }
  return false;
}

bool isLarge(const HttpResult& result, std::size_t bytes) {
  const auto* response = std::get_if<HttpResponse>(&result);
  return response && response->body.size() >= bytes;
}

}  // namespace

struct CurlHttpClient::Transfer {
  RequestId id = 0;
  HttpRequest request;
  std::unique_ptr<HttpExchange> exchange;
  bool mayReadElsewhere = false;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  curl_mime* mime = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  HttpResponse response;
  std::size_t maxBytes = 0;
  bool tooLarge = false;

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (mime) curl_mime_free(mime);
    if (headerList) curl_slist_free_all(headerList);
  }

  static size_t onBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    if (t->response.body.size() + n > t->maxBytes) {
      t->tooLarge = true;
      return 0;  // makes libcurl end the transfer with a write error
    }
    t->response.body.append(data, n);
    return n;
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    std::string_view line(data, n);
    // A new status line (after a 100 Continue or a redirect) starts a new header block.
    if (line.rfind("HTTP/", 0) == 0) {
      t->response.headers.clear();
      return n;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
    t->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return n;
  }
};

struct CurlHttpClient::State {
  explicit State(Options o) : options(o), wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~State() {
    dropInbox();
    for (CURL* easy : pool) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    if (wakeFd >= 0) ::close(wakeFd);
  }

  // Any thread. A request is pushed onto the stack without a lock, so a worker that lost its core
  // while it held a lock can never make the game's thread wait for it. The exchange is its own
  // link: the caller allocates nothing for the hand-over.
  void push(std::unique_ptr<HttpExchange> exchange) {
    HttpExchange* pushed = exchange.release();
    HttpExchange* head = inbox.load(std::memory_order_relaxed);
    do {
      pushed->handOver.next = head;
    } while (!inbox.compare_exchange_weak(head, pushed, std::memory_order_seq_cst, std::memory_order_relaxed));
  }
  // The worker: what was pushed, oldest first.
  std::vector<std::unique_ptr<HttpExchange>> takeInbox() {
    std::vector<std::unique_ptr<HttpExchange>> taken;
    for (HttpExchange* e = inbox.exchange(nullptr, std::memory_order_acquire); e;) {
      HttpExchange* next = std::exchange(e->handOver.next, nullptr);
      taken.emplace_back(e);
      e = next;
    }
    std::reverse(taken.begin(), taken.end());
    return taken;
  }
  void dropInbox() { (void)takeInbox(); }

  // Wakes the worker when it sleeps, once however many requests arrive meanwhile. An eventfd costs
  // both threads less than libcurl's own wake (a socket pair), which is the fallback.
  void wakeIfAsleep() {
    if (!sleeping.load(std::memory_order_seq_cst) || !sleeping.exchange(false, std::memory_order_seq_cst)) return;
    wakeWorker();
  }
  void wakeWorker() {
    if (wakeFd >= 0) {
      const std::uint64_t one = 1;
      if (::write(wakeFd, &one, sizeof one) == sizeof one) return;
    }
    std::lock_guard lock(mutex);
    if (multi) curl_multi_wakeup(multi);
  }

  const Options options;
  CURLM* multi = nullptr;  // set before any request, released by shutdown() under the mutex
  const int wakeFd;        // -1: libcurl's wake instead

  std::atomic<HttpExchange*> inbox{nullptr};
  // The worker is about to sleep, or sleeps, in curl_multi_poll: a new request must wake it.
  std::atomic<bool> sleeping{false};
  std::atomic<bool> stopping{false};
  std::atomic<bool> started{false};
  std::atomic<bool> cancelsWaiting{false};  // cancels holds ids

  std::mutex mutex;  // guards the fields below
  std::vector<RequestId> cancels;
  LibraryThread thread;

  // Touched by the worker thread only.
  std::map<RequestId, std::unique_ptr<Transfer>> active;
  std::vector<CURL*> pool;
  std::vector<std::function<void()>> forMain;  // this round's main-queue deliveries
};

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options) : state_(std::make_shared<State>(options)) {
  initialiseCurlOnce();
  atExit_ = onProcessExit(ExitStage::sources, [this](ExitDeadline deadline) { shutdownUntil(deadline); });
  state_->multi = curl_multi_init();
  if (!state_->multi) {
    state_->stopping.store(true);
    return;
  }
  curl_multi_setopt(state_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, options.maxConnectionsPerHost);
  curl_multi_setopt(state_->multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, options.maxConnections);
  curl_multi_setopt(state_->multi, CURLMOPT_MAXCONNECTS, options.maxIdleConnections);
}

CurlHttpClient::~CurlHttpClient() {
  atExit_.release();
  shutdown();
  LibraryThread thread;
  {
    std::lock_guard lock(state_->mutex);
    thread = std::move(state_->thread);
  }
  // Destroyed by one of its own completions: the worker has been told to stop and ends on its
  // own, keeping its state alive; it cannot wait for itself, and join() lets it go.
  thread.join();
}

HttpClient::RequestId CurlHttpClient::send(HttpRequest request, Completion completion) {
  return enqueue(std::make_unique<CompletionExchange>(std::move(request), std::move(completion), false), false);
}

HttpClient::RequestId CurlHttpClient::sendToMain(HttpRequest request, Completion completion) {
  return enqueue(std::make_unique<CompletionExchange>(std::move(request), std::move(completion), true), false);
}

HttpClient::RequestId CurlHttpClient::exchange(std::unique_ptr<HttpExchange> exchange) {
  return enqueue(std::move(exchange), true);
}

void CurlHttpClient::answer(State& state, std::unique_ptr<HttpExchange> exchange, bool mayReadElsewhere,
                            HttpResult result) {
  if (!exchange) return;
  if (mayReadElsewhere && isLarge(result, state.options.largeAnswerBytes)) {
    globalExecutor().post([shared = std::shared_ptr<HttpExchange>(std::move(exchange)),
                           result = std::move(result)]() mutable {
      if (readAnswer(*shared, std::move(result))) dispatchMain([shared] { shared->deliver(); });
    });
    return;
  }
  if (!readAnswer(*exchange, std::move(result))) return;
  state.forMain.push_back([shared = std::shared_ptr<HttpExchange>(std::move(exchange))] { shared->deliver(); });
}

HttpClient::RequestId CurlHttpClient::enqueue(std::unique_ptr<HttpExchange> exchange, bool mayReadElsewhere) {
  const RequestId id = nextId_.fetch_add(1, std::memory_order_relaxed);
  if (!exchange) return id;
  if (!state_->stopping.load(std::memory_order_acquire)) {
    exchange->handOver.id = id;
    exchange->handOver.mayReadElsewhere = mayReadElsewhere;
    state_->push(std::move(exchange));
    if (state_->started.load(std::memory_order_acquire)) {
      state_->wakeIfAsleep();
      return id;
    }
    // The thread starts with the first request, so an unused client costs nothing.
    std::lock_guard lock(state_->mutex);
    if (!state_->thread.joinable() && !state_->stopping.load()) {
      state_->thread = LibraryThread("zorvan.http", [state = state_] { work(state); });
    }
    state_->started.store(true, std::memory_order_release);
    // A worker another caller started may have looked for requests before this one was pushed.
    state_->wakeIfAsleep();
    return id;
  }
  // Shut down: fails at once; what goes to the main queue goes there.
  std::shared_ptr<HttpExchange> shared(std::move(exchange));
  if (readAnswer(*shared, HttpFailure{HttpFailure::Kind::transport, "the HTTP client is shut down", 0})) {
    dispatchMain([shared] { shared->deliver(); });
  }
  return id;
}

void CurlHttpClient::cancel(RequestId id) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping.load()) return;
    state_->cancels.push_back(id);
    state_->cancelsWaiting.store(true, std::memory_order_seq_cst);
  }
  state_->wakeIfAsleep();
}

void CurlHttpClient::shutdown() { shutdownUntil(ExitDeadline::max()); }

void CurlHttpClient::shutdownUntil(ExitDeadline deadline) {
  LibraryThread thread;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping.store(true, std::memory_order_seq_cst);
    // Called from a completion on the worker itself: the worker ends on its own.
    if (state_->thread.isCurrent()) {
      state_->sleeping.store(false);
      return;
    }
    thread = std::move(state_->thread);
  }
  if (thread.joinable()) {
    // Woken whether it sleeps or is about to: it sees the stop either way.
    state_->sleeping.store(false);
    state_->wakeWorker();
    // A worker still in a transfer at the deadline keeps the multi handle; it goes with the process.
    if (!thread.joinUntil(deadline)) return;
  }
  // Requests that never reached the worker are dropped here, and the kept-alive connections closed.
  state_->dropInbox();
  std::lock_guard lock(state_->mutex);
  if (state_->multi) curl_multi_cleanup(state_->multi);
  state_->multi = nullptr;
}

void CurlHttpClient::start(State& state, std::unique_ptr<HttpExchange> exchange) {
  auto transfer = std::make_unique<Transfer>();
  Transfer& t = *transfer;
  t.id = exchange->handOver.id;
  t.mayReadElsewhere = exchange->handOver.mayReadElsewhere;
  t.exchange = std::move(exchange);
  t.maxBytes = state.options.maxResponseBytes;
  auto fail = [&](HttpFailure failure) {
    auto exchange = std::move(t.exchange);
    const bool mayReadElsewhere = t.mayReadElsewhere;
    transfer.reset();
    answer(state, std::move(exchange), mayReadElsewhere, std::move(failure));
  };
  if (!t.exchange) return;
  {
    std::variant<HttpRequest, HttpFailure> built;
    try {
      built = t.exchange->request();
    } catch (const std::exception& e) {
      built = HttpFailure{HttpFailure::Kind::transport, std::string("the request could not be made: ") + e.what(), 0};
    }
    if (auto* failure = std::get_if<HttpFailure>(&built)) return fail(std::move(*failure));
    t.request = std::move(std::get<HttpRequest>(built));
  }
  const HttpRequest& r = t.request;

  for (const auto& [name, value] : r.headers) {
    if (hasLineBreak(name) || hasLineBreak(value) || name.empty()) {
      return fail({HttpFailure::Kind::transport, "invalid header field " + name, 0});
    }
  }
  if (hasLineBreak(r.method) || r.method.empty()) return fail({HttpFailure::Kind::transport, "invalid method", 0});

  if (!state.pool.empty()) {
    t.easy = state.pool.back();
    state.pool.pop_back();
  } else {
    t.easy = curl_easy_init();
  }
  if (!t.easy) return fail({HttpFailure::Kind::transport, "could not create a transfer", 0});
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.totalTimeout.count()));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_USERAGENT, (std::string("Zorvan/") + kZorvanSdkVersion).c_str());

  for (const auto& [name, value] : r.headers) {
    t.headerList = curl_slist_append(t.headerList, (name + ": " + value).c_str());
  }
  // libcurl would otherwise wait for a 100 Continue on large bodies.
  t.headerList = curl_slist_append(t.headerList, "Expect:");

  if (!r.formParts.empty()) {
    t.mime = curl_mime_init(e);
    for (const auto& part : r.formParts) {
      curl_mimepart* p = curl_mime_addpart(t.mime);
      curl_mime_name(p, part.name.c_str());
      if (part.fileName) curl_mime_filename(p, part.fileName->c_str());
      if (part.contentType) curl_mime_type(p, part.contentType->c_str());
      if (!part.filePath) {
        curl_mime_data(p, part.data.data(), part.data.size());
        continue;
      }
      // Opened without blocking and checked first: a FIFO in the file's place must not stall the worker.
      int errorNumber = 0;
      auto opened = RegularFile::open(*part.filePath, state.options.maxUploadBytes, nullptr, Links::follow, &errorNumber);
      FILE* file = opened ? ::fdopen(opened->fd(), "rb") : nullptr;
      if (opened && !file) errorNumber = errno;
      if (file) opened->release();
      if (!file) {
        if (errorNumber == EINVAL) errorNumber = EISDIR;  // not a regular file, as before
        if (errorNumber == 0) errorNumber = ENOENT;
        std::string why = errorNumber == EFBIG
                              ? "it is larger than " + std::to_string(state.options.maxUploadBytes) + " bytes"
                              : std::string(std::strerror(errorNumber));
        return fail({HttpFailure::Kind::fileRead, "could not read " + *part.filePath + ": " + why, errorNumber});
      }
      const std::size_t fileSize = opened->size();
      // The part owns the file from here on and closes it.
      curl_mime_data_cb(p, static_cast<curl_off_t>(fileSize), &readFile, &seekFile, &closeFile, file);
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
    if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  } else if (r.body) {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body->data());
    if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  } else if (r.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (r.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }
  // Without a body of ours libcurl must not announce a form of its own.
  if (r.formParts.empty() && !hasHeader(r.headers, "Content-Type")) {
    t.headerList = curl_slist_append(t.headerList, "Content-Type:");
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

  if (curl_multi_add_handle(state.multi, e) != CURLM_OK) {
    return fail({HttpFailure::Kind::transport, "could not start the transfer", 0});
  }
  if (t.request.onStarted) t.request.onStarted();
  const RequestId id = t.id;
  state.active[id] = std::move(transfer);
}

void CurlHttpClient::finish(State& state, std::unique_ptr<Transfer> transfer, int curlCode) {
  Transfer& t = *transfer;
  HttpResult result;
  if (curlCode != CURLE_OK) {
    std::string description;
    if (t.tooLarge) {
      description = "the answer is larger than " + std::to_string(t.maxBytes) + " bytes";
    } else if (t.errorBuffer[0]) {
      description = t.errorBuffer;
    } else {
      description = curl_easy_strerror(static_cast<CURLcode>(curlCode));
    }
    result = HttpFailure{HttpFailure::Kind::transport, std::move(description), 0};
  } else {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    char* contentType = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &contentType);
    t.response.status = status;
    t.response.mimeType = contentType ? mimeTypeOf(contentType) : std::nullopt;
    if (!t.response.body.empty() && !t.request.acceptableContentTypes.empty() &&
        !isAcceptableMimeType(t.response.mimeType, t.request.acceptableContentTypes)) {
      result = HttpFailure{HttpFailure::Kind::transport,
                           "Request failed: unacceptable content-type: " + t.response.mimeType.value_or("none"), 0};
    } else {
      result = std::move(t.response);
    }
  }
  // The handle goes back to the pool before the completion runs (which may end the client).
  if (state.pool.size() < kPooledHandles) {
    curl_easy_reset(t.easy);
    state.pool.push_back(std::exchange(t.easy, nullptr));
  }
  auto exchange = std::move(t.exchange);
  const bool mayReadElsewhere = t.mayReadElsewhere;
  transfer.reset();
  answer(state, std::move(exchange), mayReadElsewhere, std::move(result));
}

void CurlHttpClient::work(const std::shared_ptr<State>& state) {
  curl_waitfd watched[1] = {};
  unsigned watchedCount = 0;
  if (state->wakeFd >= 0) {
    watched[0].fd = state->wakeFd;
    watched[0].events = CURL_WAIT_POLLIN;
    watchedCount = 1;
  }
  const int sleepMs = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
      state->options.longestSleep.count(), 0, std::numeric_limits<int>::max()));
  CURLM* multi = nullptr;
  {
    std::lock_guard lock(state->mutex);
    multi = state->multi;  // the same until this thread has ended
  }
  // Taken from the hand-over but not started yet, oldest first.
  std::deque<std::unique_ptr<HttpExchange>> waiting;
  for (;;) {
    if (state->stopping.load(std::memory_order_acquire)) break;
    for (auto& taken : state->takeInbox()) waiting.push_back(std::move(taken));
    while (!waiting.empty() && state->active.size() < state->options.maxStarted) {
      auto exchange = std::move(waiting.front());
      waiting.pop_front();
      start(*state, std::move(exchange));
    }
    std::vector<RequestId> cancelled;
    if (state->cancelsWaiting.exchange(false, std::memory_order_acq_rel)) {
      std::lock_guard lock(state->mutex);
      cancelled.swap(state->cancels);
    }
    for (RequestId id : cancelled) {
      auto it = state->active.find(id);
      if (it == state->active.end()) {
        auto unstarted = std::find_if(waiting.begin(), waiting.end(), [id](const auto& e) { return e->handOver.id == id; });
        if (unstarted == waiting.end()) continue;
        auto exchange = std::move(*unstarted);
        waiting.erase(unstarted);
        const bool mayReadElsewhere = exchange->handOver.mayReadElsewhere;
        answer(*state, std::move(exchange), mayReadElsewhere, HttpFailure{HttpFailure::Kind::cancelled, "cancelled", 0});
        continue;
      }
      auto transfer = std::move(it->second);
      state->active.erase(it);
      curl_multi_remove_handle(multi, transfer->easy);
      auto exchange = std::move(transfer->exchange);
      const bool mayReadElsewhere = transfer->mayReadElsewhere;
      transfer.reset();
      answer(*state, std::move(exchange), mayReadElsewhere, HttpFailure{HttpFailure::Kind::cancelled, "cancelled", 0});
    }

    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    // A finished transfer's connection may go to one that waits inside libcurl for a connection,
    // which only goes out at the next perform: libcurl sets no timer or socket event for it.
    bool ended = false;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* raw = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
      const int code = message->data.result;
      curl_multi_remove_handle(multi, message->easy_handle);
      if (!raw) continue;
      auto it = state->active.find(raw->id);
      if (it == state->active.end()) continue;
      auto transfer = std::move(it->second);
      state->active.erase(it);
      finish(*state, std::move(transfer), code);
      ended = true;
    }
    // What ended in this round reaches the main queue in one hand-over.
    if (!state->forMain.empty()) RunLoop::main().postAll(std::exchange(state->forMain, {}));
    if (ended) continue;
    if (!waiting.empty() && state->active.size() < state->options.maxStarted) continue;
    // Going to sleep: a request pushed from here on wakes the worker, and one pushed before is seen
    // below (both sides' steps are sequentially consistent).
    state->sleeping.store(true, std::memory_order_seq_cst);
    if (state->cancelsWaiting.load(std::memory_order_seq_cst) || state->stopping.load(std::memory_order_seq_cst) ||
        state->inbox.load(std::memory_order_seq_cst) != nullptr) {
      state->sleeping.store(false, std::memory_order_seq_cst);
      continue;
    }
    int ready = 0;
    curl_multi_poll(multi, watched, watchedCount, sleepMs, &ready);
    state->sleeping.store(false, std::memory_order_seq_cst);
    if (watchedCount > 0 && (watched[0].revents & CURL_WAIT_POLLIN)) {
      std::uint64_t count = 0;
      (void)!::read(state->wakeFd, &count, sizeof count);
    }
  }
  // Shutting down: transfers in flight, and those not started, are dropped without an answer.
  for (auto& [id, transfer] : state->active) curl_multi_remove_handle(multi, transfer->easy);
  state->active.clear();
}

}  // namespace zorvan::platform
