#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <zorvan/ZorvanHttpConnectionProtocol.h>

#include "network/connection/ConnectionState.h"
#include "platform/http/HttpExchange.h"
#include "platform/secrets/SecretValues.h"

namespace zorvan {

// One execute() of the connection as the HTTP client carries it out: the request is built from the
// call, and the answer mapped to a dictionary or an error and prepared, on the client's side; the
// main queue only hands the outcome to the caller.
class ServiceExchange final : public platform::HttpExchange {
 public:
  // The call shared with its request, or kept in the exchange itself (one allocation for both).
  ServiceExchange(std::shared_ptr<ConnectionState> state, std::shared_ptr<const ZorvanHttpCall> call,
                  ZorvanHttpConnectionProtocol::Prepare prepare, ZorvanHttpConnectionProtocol::Result result);
  ServiceExchange(std::shared_ptr<ConnectionState> state, ZorvanHttpCall call,
                  ZorvanHttpConnectionProtocol::Result result);

  std::variant<platform::HttpRequest, platform::HttpFailure> request() override;
  bool answered(platform::HttpResult result) override;
  void deliver() override;

 private:
  void map(platform::HttpResult result);

  const std::shared_ptr<ConnectionState> state_;
  // Released once the request is built: a caller that made many requests gets their memory back
  // while they wait for their answers.
  std::variant<std::shared_ptr<const ZorvanHttpCall>, ZorvanHttpCall> call_;
  ZorvanHttpConnectionProtocol::Prepare prepare_;
  ZorvanHttpConnectionProtocol::Result result_;
  std::optional<Value> dictionary_;
  std::optional<Error> error_;
  // A service may echo a secret it was sent (the token it refused): masked until the answer is handled.
  std::unique_ptr<platform::SecretValues::Scope> secrets_;
  // A transport failure reaches the caller before its log line.
  bool logAfterDelivery_ = false;
};

}  // namespace zorvan
