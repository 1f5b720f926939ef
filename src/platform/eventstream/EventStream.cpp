/*
 * Runs one HTTP GET through a libcurl multi handle and turns the answer's body into events. run()
 * drives the transfer on its caller's thread; libcurl hands body bytes to Transfer::onBody, which
 * feeds the parser for a 2xx answer and collects the text of other answers. cancel() reaches in
 * from outside through an atomic flag and a wakeup of the poll. Once the loop ends, run() works
 * out from the flags, the status and libcurl's result what to report.
 */
#include "platform/eventstream/EventStream.h"

#include <curl/curl.h>

#include <algorithm>

namespace zorvan::platform {

namespace {
constexpr long kMaxRedirects = 3;
constexpr std::size_t kMaxRefusalBytes = 64 * 1024;
}  // namespace

// What the write callback parses into events.
struct EventStreamConnection::Transfer {
  Transfer(const std::function<void(const ServerSentEvent&)>& onEvent, const std::atomic<bool>& cancelled,
           std::size_t maxEventBytes)
      : onEvent(onEvent), cancelled(cancelled), parser(maxEventBytes) {}

  const std::function<void(const ServerSentEvent&)>& onEvent;
  const std::atomic<bool>& cancelled;
  EventStreamParser parser;
  long status = 0;
  CURL* easy = nullptr;
  std::string refusal;  // body of a non-2xx answer
  bool tooLarge = false;
  std::chrono::steady_clock::time_point lastBytes = std::chrono::steady_clock::now();

  // Called by libcurl from within curl_multi_perform(). Returning fewer bytes than were handed
  // over makes libcurl end the transfer with CURLE_WRITE_ERROR, which is how a cancel, an
  // oversized event or an overlong refusal stops it from here.
  static size_t onBody(char* data, size_t size, size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    const size_t bytes = size * count;
    t.lastBytes = std::chrono::steady_clock::now();
    if (t.cancelled.load()) return 0;
    // The status is known by the time body bytes come, so it is fetched with the first of them and
    // kept for the rest.
    if (t.status == 0) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.status);
    if (t.status < 200 || t.status >= 300) {
      // A piece that would pass the limit is dropped whole; what was gathered before it still
      // reaches the caller as the body.
      if (t.refusal.size() + bytes > kMaxRefusalBytes) return 0;
      t.refusal.append(data, bytes);
      return bytes;
    }
    const auto status = t.parser.feed(std::string_view(data, bytes), [&t](const ServerSentEvent& event) {
      if (t.onEvent) t.onEvent(event);
      // A cancel from the handler or another thread is heard before the next event.
      return !t.cancelled.load();
    });
    if (status == EventStreamParser::Status::tooLarge) t.tooLarge = true;
    return status == EventStreamParser::Status::ok ? bytes : 0;
  }
};

EventStreamConnection::EventStreamConnection(Options options) : options_(std::move(options)) {}

EventStreamConnection::~EventStreamConnection() = default;

void EventStreamConnection::cancel() {
  // The flag is set before the lock is taken: if run() has not yet published its handle, there is
  // nothing to wake, and its loop sees the flag before it first polls.
  cancelled_.store(true);
  std::lock_guard lock(mutex_);
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

EventStreamEnd EventStreamConnection::run(const std::function<void(const ServerSentEvent&)>& onEvent) {
  EventStreamEnd end;
  CURLM* multi = curl_multi_init();
  CURL* easy = curl_easy_init();
  if (!multi || !easy) {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    end.failure = "libcurl could not start";
    return end;
  }
  Transfer transfer(onEvent, cancelled_, options_.maxEventBytes);
  transfer.easy = easy;
  // Zeroed, so that an empty buffer means libcurl left no message and the generic text for the
  // code is used instead.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_slist* headers = curl_slist_append(nullptr, "Accept: text/event-stream");
  for (const auto& [name, value] : options_.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  curl_easy_setopt(easy, CURLOPT_URL, options_.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Keeps libcurl from using signals, which would affect the whole process rather than this
  // thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_multi_add_handle(multi, easy);
  {
    std::lock_guard lock(mutex_);
    multi_ = multi;
  }

  int running = 1;
  CURLcode result = CURLE_OK;
  using Clock = std::chrono::steady_clock;
  // Silence is counted from here until the first body bytes arrive, so connecting and waiting for
  // the headers use up the read timeout too.
  transfer.lastBytes = Clock::now();
  while (running && !cancelled_.load()) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    if (!running) break;
    auto wait = std::chrono::milliseconds(1000);
    if (options_.readTimeout.count() > 0) {
      const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - transfer.lastBytes);
      if (quiet >= options_.readTimeout) {
        end.silent = true;
        break;
      }
      // Sleeps no longer than the silence still allowed: with a timeout of 5000 ms and 4300 ms
      // quiet, the poll lasts at most 700 ms.
      wait = std::min(wait, options_.readTimeout - quiet);
    }
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<long long>(wait.count(), 1)), nullptr);
  }
  {
    std::lock_guard lock(mutex_);
    // Withdrawn under the lock before the cleanup below, so cancel() cannot wake a handle that has
    // been freed.
    multi_ = nullptr;
  }
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &end.status);
  end.cancelled = cancelled_.load();
  end.body = std::move(transfer.refusal);
  // The order decides what is reported: an oversized event comes first, since it also shows up as
  // a write error, and a cancel is no failure. A write error with a status of 300 or more comes
  // from cutting off a long refusal, so the status and body speak for themselves.
  if (transfer.tooLarge) {
    end.tooLarge = true;
    end.failure = "an event is larger than allowed";
  } else if (end.silent && !end.cancelled) {
    end.failure = "nothing arrived for " + std::to_string(options_.readTimeout.count()) + " ms";
  } else if (!end.cancelled && result != CURLE_OK && !(end.status >= 300 && result == CURLE_WRITE_ERROR)) {
    end.failure = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(result));
  }
  // The easy handle has to leave the multi handle before either is cleaned up, and the header list
  // must outlive the easy handle that points to it.
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_multi_cleanup(multi);
  curl_slist_free_all(headers);
  return end;
}

}  // namespace zorvan::platform
