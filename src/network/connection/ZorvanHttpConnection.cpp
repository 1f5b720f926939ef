/*
 * Starts calls and uploads to the services. Each entry point first checks the network and, if
 * there is none, reports the error itself; otherwise it wraps its arguments and the shared state
 * in an exchange and gives that to the HTTP client. From then on the exchange owns the callbacks.
 */
#include "network/connection/ZorvanHttpConnection.h"

#include "network/connection/AnswerMapping.h"
#include "network/connection/ServiceExchange.h"
#include "network/connection/UploadExchange.h"

namespace zorvan {

ZorvanHttpConnection::ZorvanHttpConnection(std::shared_ptr<ZorvanLoggerProtocol> logger,
                                           std::shared_ptr<ZorvanConnectionManagerProtocol> connectionManager,
                                           std::shared_ptr<platform::HttpClient> client)
    : state_(std::make_shared<ConnectionState>(std::move(logger))),
      connectionManager_(std::move(connectionManager)),
      client_(client ? std::move(client) : platform::httpClient()) {}

// True means the error has been reported and the caller must stop, or the callback would be served
// twice.
bool ZorvanHttpConnection::refuseWithoutNetwork(const std::function<void(const Error&)>& report) {
  if (connectionManager_->internetConnected()) return false;
  const Error error = answer::noConnectionError();
  state_->logger().verboseError("HTTP error", error);
  // At once and on the calling thread: the caller learns before execute returns.
  report(error);
  return true;
}

void ZorvanHttpConnection::execute(const std::string& address, const std::optional<std::string>& token,
                                   const std::optional<Value>& parameters, const std::string& method, Result result) {
  // Capturing by reference works because the report runs before this call returns, and "result" is
  // moved only after it.
  if (refuseWithoutNetwork([&](const Error& e) {
        if (result) result(std::nullopt, e);
      })) {
    return;
  }
  // The arguments are copied into the call, since the caller's references may be gone by the time
  // the request is built.
  client_->exchange(
      std::make_unique<ServiceExchange>(state_, ZorvanHttpCall{address, token, parameters, method}, std::move(result)));
}

void ZorvanHttpConnection::executeCall(std::shared_ptr<const ZorvanHttpCall> call, Prepare prepare, Result result) {
  // Preparation and result run in the same order as in ServiceExchange and receive the same two
  // variables, so callers see one sequence with or without a network.
  if (refuseWithoutNetwork([&](const Error& e) {
        std::optional<Value> none;
        std::optional<Error> error = e;
        if (prepare) prepare(none, error);
        if (result) result(none, error);
      })) {
    return;
  }
  client_->exchange(std::make_unique<ServiceExchange>(state_, std::move(call), std::move(prepare), std::move(result)));
}

void ZorvanHttpConnection::upload(const std::string& address, const std::optional<std::string>& token,
                                  const std::string& filePath, UploadResult result) {
  if (refuseWithoutNetwork([&](const Error& e) {
        if (result) result(e);
      })) {
    return;
  }
  client_->exchange(std::make_unique<UploadExchange>(state_, address, token, filePath, std::move(result)));
}

}  // namespace zorvan
