#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/logging/ZorvanLoggerProtocol.h"
#include "platform/http/HttpRequest.h"

namespace zorvan {

// What a connection shares with the exchanges it starts, which may outlive it: the logger, the
// time-outs and the MIME type of the latest success. Any thread.
class ConnectionState {
 public:
  struct Timeouts {
    std::chrono::milliseconds connect{15'000};
    std::chrono::milliseconds total{60'000};
  };

  explicit ConnectionState(std::shared_ptr<ZorvanLoggerProtocol> logger) : logger_(std::move(logger)) {}

  ZorvanLoggerProtocol& logger() const { return *logger_; }

  // A request with the connection's time-outs, and the token's "Authorization" header when given.
  platform::HttpRequest baseRequest(const std::optional<std::string>& token) const {
    platform::HttpRequest request;
    const Timeouts now = timeouts();
    request.connectTimeout = now.connect;
    request.totalTimeout = now.total;
    if (token) request.headers.emplace_back("Authorization", "Bearer " + *token);
    return request;
  }

  Timeouts timeouts() const {
    std::lock_guard lock(mutex_);
    return timeouts_;
  }
  void setTimeouts(Timeouts timeouts) {
    std::lock_guard lock(mutex_);
    timeouts_ = timeouts;
  }

  // "-" when the latest success named none.
  std::optional<std::string> mimeType() const {
    std::lock_guard lock(mutex_);
    return mimeType_;
  }
  void setMimeType(std::string mimeType) {
    std::lock_guard lock(mutex_);
    mimeType_ = std::move(mimeType);
  }

 private:
  const std::shared_ptr<ZorvanLoggerProtocol> logger_;
  mutable std::mutex mutex_;
  Timeouts timeouts_;
  std::optional<std::string> mimeType_;
};

}  // namespace zorvan
