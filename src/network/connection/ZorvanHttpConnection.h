#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <zorvan/ZorvanConnectionManagerProtocol.h>
#include <zorvan/ZorvanHttpConnectionProtocol.h>

#include "core/logging/ZorvanLoggerProtocol.h"
#include "network/connection/ConnectionState.h"
#include "platform/http/HttpClient.h"

namespace zorvan {

// The one connection to the publisher's services: refuses at once without network, adds the
// library's headers, picks the body form from the method and maps every answer to a dictionary
// or an error, delivered on the main queue. The caller's thread only checks the network and hands
// the call over: the HTTP client's side builds the request, maps the answer and prepares it (see
// ServiceExchange). A late answer keeps alive only what it needs (the logger and the caller's
// callbacks), so it is harmless after the connection is gone.
class ZorvanHttpConnection final : public ZorvanHttpConnectionProtocol {
 public:
  using Timeouts = ConnectionState::Timeouts;

  // The client defaults to the process's libcurl client.
  ZorvanHttpConnection(std::shared_ptr<ZorvanLoggerProtocol> logger,
                       std::shared_ptr<ZorvanConnectionManagerProtocol> connectionManager,
                       std::shared_ptr<platform::HttpClient> client = nullptr);

  void execute(const std::string& address, const std::optional<std::string>& token,
               const std::optional<Value>& parameters, const std::string& method, Result result) override;
  void executeCall(std::shared_ptr<const ZorvanHttpCall> call, Prepare prepare, Result result) override;
  void upload(const std::string& address, const std::optional<std::string>& token, const std::string& filePath,
              UploadResult result) override;

  void setTimeouts(Timeouts timeouts) { state_->setTimeouts(timeouts); }
  // The MIME type of the latest success ("-" when it named none).
  std::optional<std::string> mimeType() const { return state_->mimeType(); }

 private:
  bool refuseWithoutNetwork(const std::function<void(const Error&)>& report);

  const std::shared_ptr<ConnectionState> state_;
  std::shared_ptr<ZorvanConnectionManagerProtocol> connectionManager_;
  std::shared_ptr<platform::HttpClient> client_;
};

}  // namespace zorvan
