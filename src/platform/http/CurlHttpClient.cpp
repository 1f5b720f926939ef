#include "platform/http/CurlHttpClient.h"

#include <curl/curl.h>
#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include <zorvan/ZorvanVersion.h>

#include "platform/http/ContentType.h"

namespace zorvan::platform {

namespace {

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

std::optional<std::string> readWholeFile(const std::string& path, int& errorNumber) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errorNumber = errno ? errno : ENOENT;
    return std::nullopt;
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    errorNumber = errno ? errno : EIO;
    return std::nullopt;
  }
  return data;
}

}  // namespace

struct CurlHttpClient::Transfer {
  RequestId id = 0;
  HttpRequest request;
  Completion completion;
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

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options) : options_(options) {
  initialiseCurlOnce();
  multi_ = curl_multi_init();
}

CurlHttpClient::~CurlHttpClient() {
  shutdown();
  // Shut down from its own worker: the worker has been told to end; wait for it here.
  if (thread_.joinable()) thread_.join();
  if (multi_) curl_multi_cleanup(multi_);
}

HttpClient::RequestId CurlHttpClient::send(HttpRequest request, Completion completion) {
  auto transfer = std::make_unique<Transfer>();
  transfer->id = nextId_.fetch_add(1);
  transfer->request = std::move(request);
  transfer->completion = std::move(completion);
  transfer->maxBytes = options_.maxResponseBytes;
  const RequestId id = transfer->id;
  {
    std::lock_guard lock(mutex_);
    if (!stopping_ && multi_) {
      pending_.push_back(std::move(transfer));
      // The thread starts with the first request, so an unused client costs nothing.
      if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
      wakeLocked();
    }
  }
  // Shut down: fail at once, outside the lock.
  if (transfer && transfer->completion) {
    transfer->completion(HttpFailure{HttpFailure::Kind::transport, "the HTTP client is shut down", 0});
  }
  return id;
}

void CurlHttpClient::cancel(RequestId id) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  cancels_.push_back(id);
  wakeLocked();
}

void CurlHttpClient::shutdown() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (thread_.joinable()) {
      // Called from a completion on the worker itself: the worker ends on its own.
      if (thread_.get_id() == std::this_thread::get_id()) return;
      thread.swap(thread_);
    }
    wakeLocked();
  }
  if (thread.joinable()) thread.join();
  // Requests that never reached the worker are dropped here, and the kept-alive connections closed.
  std::deque<std::unique_ptr<Transfer>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(pending_);
    if (multi_) curl_multi_cleanup(multi_);
    multi_ = nullptr;
  }
}

void CurlHttpClient::wakeLocked() {
  if (multi_) curl_multi_wakeup(multi_);
}

void CurlHttpClient::start(std::unique_ptr<Transfer> transfer) {
  Transfer& t = *transfer;
  const HttpRequest& r = t.request;
  auto fail = [&](HttpFailure failure) {
    Completion completion = std::move(t.completion);
    transfer.reset();
    if (completion) completion(std::move(failure));
  };

  for (const auto& [name, value] : r.headers) {
    if (hasLineBreak(name) || hasLineBreak(value) || name.empty()) {
      return fail({HttpFailure::Kind::transport, "invalid header field " + name, 0});
    }
  }
  if (hasLineBreak(r.method) || r.method.empty()) return fail({HttpFailure::Kind::transport, "invalid method", 0});

  t.easy = curl_easy_init();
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
      if (part.filePath) {
        int errorNumber = 0;
        auto data = readWholeFile(*part.filePath, errorNumber);
        if (!data) {
          return fail({HttpFailure::Kind::fileRead,
                       "could not read " + *part.filePath + ": " + std::strerror(errorNumber), errorNumber});
        }
        curl_mime_data(p, data->data(), data->size());
      } else {
        curl_mime_data(p, part.data.data(), part.data.size());
      }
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

  if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
    return fail({HttpFailure::Kind::transport, "could not start the transfer", 0});
  }
  const RequestId id = t.id;
  active_[id] = std::move(transfer);
}

void CurlHttpClient::finish(Transfer& t, int curlCode) {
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
  Completion completion = std::move(t.completion);
  if (completion) completion(std::move(result));
}

void CurlHttpClient::work() {
  pthread_setname_np(pthread_self(), "zorvan.http");
  for (;;) {
    std::deque<std::unique_ptr<Transfer>> added;
    std::vector<RequestId> cancelled;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      added.swap(pending_);
      cancelled.swap(cancels_);
    }
    for (auto& transfer : added) start(std::move(transfer));
    for (RequestId id : cancelled) {
      auto it = active_.find(id);
      if (it == active_.end()) continue;
      auto transfer = std::move(it->second);
      active_.erase(it);
      curl_multi_remove_handle(multi_, transfer->easy);
      Completion completion = std::move(transfer->completion);
      transfer.reset();
      if (completion) completion(HttpFailure{HttpFailure::Kind::cancelled, "cancelled", 0});
    }

    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* raw = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
      const int code = message->data.result;
      curl_multi_remove_handle(multi_, message->easy_handle);
      if (!raw) continue;
      auto it = active_.find(raw->id);
      if (it == active_.end()) continue;
      auto transfer = std::move(it->second);
      active_.erase(it);
      finish(*transfer, code);
    }
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
  // Shutting down: transfers in flight are dropped without calling their completions.
  for (auto& [id, transfer] : active_) curl_multi_remove_handle(multi_, transfer->easy);
  active_.clear();
}

}  // namespace zorvan::platform
