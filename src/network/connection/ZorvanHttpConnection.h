#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <zorvan/ZorvanConnectionManagerProtocol.h>
#include <zorvan/ZorvanHttpConnectionProtocol.h>

#include "core/logging/ZorvanLoggerProtocol.h"
#include "platform/http/HttpClient.h"

namespace zorvan {

// The one connection to the publisher's services: refuses at once without network, adds the
// library's headers, picks the body form from the method and maps every answer to a dictionary
// or an error, delivered on the main queue. A late answer keeps alive only what it needs (the
// logger and the caller's callback), so it is harmless after the connection is gone.
class ZorvanHttpConnection final : public ZorvanHttpConnectionProtocol {
 public:
  struct Timeouts {
    std::chrono::milliseconds connect{15'000};
    std::chrono::milliseconds total{60'000};
  };

  // The client defaults to the process's libcurl client.
  ZorvanHttpConnection(std::shared_ptr<ZorvanLoggerProtocol> logger,
                       std::shared_ptr<ZorvanConnectionManagerProtocol> connectionManager,
                       std::shared_ptr<platform::HttpClient> client = nullptr);

  void execute(const std::string& address, const std::optional<std::string>& token,
               const std::optional<Value>& parameters, const std::string& method, Result result) override;
  void upload(const std::string& address, const std::optional<std::string>& token, const std::string& filePath,
              UploadResult result) override;

  void setTimeouts(Timeouts timeouts);
  // The MIME type of the latest success ("-" when it named none); main queue only.
  std::optional<std::string> mimeType() const { return *mimeType_; }

 private:
  platform::HttpRequest baseRequest(const std::optional<std::string>& token) const;
  bool refuseWithoutNetwork(const std::function<void(const Error&)>& report);
  using AnswerHandler = std::function<void(platform::HttpResult answer)>;
  // The client answers on its own thread; the handler runs on the main queue.
  void sendThenHandleOnMain(platform::HttpRequest request, AnswerHandler handle);

  std::shared_ptr<std::optional<std::string>> mimeType_ = std::make_shared<std::optional<std::string>>();
  std::shared_ptr<ZorvanLoggerProtocol> logger_;
  std::shared_ptr<ZorvanConnectionManagerProtocol> connectionManager_;
  std::shared_ptr<platform::HttpClient> client_;
  mutable std::mutex timeoutsMutex_;
  Timeouts timeouts_;
};

}  // namespace zorvan
