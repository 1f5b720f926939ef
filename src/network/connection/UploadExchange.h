#pragma once

#include <memory>
#include <optional>
#include <string>

#include <zorvan/ZorvanHttpConnectionProtocol.h>

#include "network/connection/ConnectionState.h"
#include "platform/http/HttpExchange.h"

namespace zorvan {

// One upload() of the connection: the multipart form is made, the file opened and the answer
// mapped on the HTTP client's side; the main queue only hands the outcome to the caller.
class UploadExchange final : public platform::HttpExchange {
 public:
  UploadExchange(std::shared_ptr<ConnectionState> state, std::string address, std::optional<std::string> token,
                 std::string filePath, ZorvanHttpConnectionProtocol::UploadResult result);

  std::variant<platform::HttpRequest, platform::HttpFailure> request() override;
  bool answered(platform::HttpResult result) override;
  void deliver() override;

 private:
  const std::shared_ptr<ConnectionState> state_;
  std::string address_;
  std::optional<std::string> token_;
  std::string filePath_;
  ZorvanHttpConnectionProtocol::UploadResult result_;
  std::optional<Error> error_;
};

}  // namespace zorvan
