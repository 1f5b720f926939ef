#include "network/connection/ZorvanHttpConnection.h"

#include <zorvan/ZorvanVersion.h>

#include "core/device/Device.h"
#include "network/connection/AnswerMapping.h"
#include "network/connection/QueryString.h"
#include "network/connection/RequestLogLine.h"
#include "platform/runtime/RunLoop.h"
#include "platform/secrets/SecretValues.h"

namespace zorvan {

namespace {

// MIME types a non-empty answer may have. "keep-alive" has no subtype and so matches nothing,
// as the services' clients have always had it.
const std::vector<std::string> kAcceptableContentTypes = {"text/html", "application/json", "application/octet-stream",
                                                          "keep-alive"};

using Logger = std::shared_ptr<ZorvanLoggerProtocol>;
using MimeType = std::shared_ptr<std::optional<std::string>>;

void handleResponse(platform::HttpResult result, const Logger& logger, const MimeType& mimeType,
                    const ZorvanHttpConnectionProtocol::Result& callback) {
  if (auto* failure = std::get_if<platform::HttpFailure>(&result)) {
    const Error error = answer::errorFromTransport(failure->description);
    if (callback) callback(std::nullopt, error);
    logger->verboseError("HTTP request error", error);
    return;
  }
  auto& response = std::get<platform::HttpResponse>(result);
  if (answer::isSuccessStatus(response.status)) {
    *mimeType = response.mimeType.value_or("-");
    auto dictionary = answer::parseBody(response.body, **mimeType, *logger);
    if (callback) callback(dictionary, std::nullopt);
    return;
  }
  // The status goes with the service's error, so a caller can tell a refusal from an outage.
  const Error bodyError = answer::errorFromBody(response.body, *logger);
  Value info = bodyError.userInfo().is_object() ? bodyError.userInfo() : Value::object();
  info[kHttpStatusCodeKey] = response.status;
  const Error error(bodyError.domain(), bodyError.code(), std::move(info));
  logger->verboseError("HTTP request error", error);
  if (callback) callback(std::nullopt, error);
}

std::optional<Error> uploadError(const platform::HttpResult& result, const Logger& logger) {
  if (auto* failure = std::get_if<platform::HttpFailure>(&result)) {
    if (failure->kind != platform::HttpFailure::Kind::fileRead) return answer::errorFromTransport(failure->description);
    const Error error("NSPOSIXErrorDomain", failure->errorNumber,
                      Value{{kLocalizedDescriptionKey, failure->description}});
    logger->verboseError("", error);
    return error;
  }
  const auto& response = std::get<platform::HttpResponse>(result);
  if (response.status == 201) return std::nullopt;
  return answer::errorFromBody(response.body, *logger);
}

}  // namespace

ZorvanHttpConnection::ZorvanHttpConnection(std::shared_ptr<ZorvanLoggerProtocol> logger,
                                           std::shared_ptr<ZorvanConnectionManagerProtocol> connectionManager,
                                           std::shared_ptr<platform::HttpClient> client)
    : logger_(std::move(logger)),
      connectionManager_(std::move(connectionManager)),
      client_(client ? std::move(client) : platform::httpClient()) {}

void ZorvanHttpConnection::setTimeouts(Timeouts timeouts) {
  std::lock_guard lock(timeoutsMutex_);
  timeouts_ = timeouts;
}

platform::HttpRequest ZorvanHttpConnection::baseRequest(const std::optional<std::string>& token) const {
  platform::HttpRequest request;
  {
    std::lock_guard lock(timeoutsMutex_);
    request.connectTimeout = timeouts_.connect;
    request.totalTimeout = timeouts_.total;
  }
  if (token) request.headers.emplace_back("Authorization", "Bearer " + *token);
  return request;
}

bool ZorvanHttpConnection::refuseWithoutNetwork(const std::function<void(const Error&)>& report) {
  if (connectionManager_->internetConnected()) return false;
  const Error error = answer::noConnectionError();
  logger_->verboseError("HTTP error", error);
  // At once and on the calling thread: the caller learns before execute returns.
  report(error);
  return true;
}

void ZorvanHttpConnection::execute(const std::string& address, const std::optional<std::string>& token,
                                   const std::optional<Value>& parameters, const std::string& method, Result result) {
  if (refuseWithoutNetwork([&](const Error& e) {
        if (result) result(std::nullopt, e);
      })) {
    return;
  }
  logger_->verbose(requestLogLine(address, parameters));
  // A service may echo a secret it was sent (the token it refused): masked until the answer is handled.
  auto secrets = std::make_shared<platform::SecretValues::Scope>(requestSecrets(address, token, parameters));
  AnswerHandler handle = [logger = logger_, mimeType = mimeType_, result = std::move(result), secrets](
                             platform::HttpResult answer) { handleResponse(std::move(answer), logger, mimeType, result); };

  platform::HttpRequest request = baseRequest(token);
  request.headers.insert(request.headers.begin(), {"SDK-Version", kZorvanSdkVersion});
  request.acceptableContentTypes = kAcceptableContentTypes;
  if (method == "POST" || method == "DELETE") {
    request.method = method;
    request.url = address;
    if (parameters) {
      std::optional<std::string> failure;
      if (!parameters->is_object()) {
        failure = "the parameters are not a dictionary";
      } else {
        try {
          request.body = parameters->dump();
        } catch (const Value::exception& e) {
          failure = std::string("the parameters cannot be encoded as JSON: ") + e.what();
        }
      }
      if (failure) {
        platform::dispatchMain([failure = *failure, handle = std::move(handle)] {
          handle(platform::HttpFailure{platform::HttpFailure::Kind::transport, failure, 0});
        });
        return;
      }
      request.headers.emplace_back("Content-Type", "application/json");
    }
  } else {
    request.method = "GET";
    request.url = address + queryString(parameters);
  }
  sendThenHandleOnMain(std::move(request), std::move(handle));
}

void ZorvanHttpConnection::sendThenHandleOnMain(platform::HttpRequest request, AnswerHandler handle) {
  client_->sendToMain(std::move(request), std::move(handle));
}

void ZorvanHttpConnection::upload(const std::string& address, const std::optional<std::string>& token,
                                  const std::string& filePath, UploadResult result) {
  if (refuseWithoutNetwork([&](const Error& e) {
        if (result) result(e);
      })) {
    return;
  }
  // No "SDK-Version" here: the log service takes only the token.
  platform::HttpRequest request = baseRequest(token);
  request.method = "POST";
  request.url = address;
  platform::HttpFormPart file;
  file.name = "file";
  file.fileName = "file";
  file.contentType = "text/plain";
  file.filePath = filePath;  // read by the client, off the caller's thread
  request.formParts.push_back(std::move(file));
  // Logged once the client has opened the file and the request is under way.
  request.onStarted = [logger = logger_, line = requestLogLine(address, std::nullopt)] { logger->verbose(line); };
  if (auto id = deviceId()) {
    platform::HttpFormPart device;
    device.name = "device_id";
    device.data = *id;
    request.formParts.push_back(std::move(device));
  }
  sendThenHandleOnMain(std::move(request), [logger = logger_, result = std::move(result)](platform::HttpResult answer) {
    // A file that cannot be read is logged even when nobody waits for the outcome.
    const std::optional<Error> error = uploadError(answer, logger);
    if (result) result(error);
  });
}

}  // namespace zorvan
