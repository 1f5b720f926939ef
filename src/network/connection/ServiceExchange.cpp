/*
 * Carries one service call from request to callback. request() consumes the stored call, registers
 * its secrets and builds the HTTP request; answered() turns the outcome into dictionary_ or error_
 * and lets the preparation work on it; deliver() passes both to the caller. The steps must run in
 * that order, because each uses what the one before left in the members.
 */
#include "network/connection/ServiceExchange.h"

#include <string>
#include <utility>
#include <vector>

#include <zorvan/ZorvanVersion.h>

#include "network/connection/AnswerMapping.h"
#include "network/connection/QueryString.h"
#include "network/connection/RequestLogLine.h"

namespace zorvan {

namespace {

// MIME types a non-empty answer may have. "keep-alive" has no subtype and so matches nothing,
// as the services' clients have always had it.
const std::vector<std::string> kAcceptableContentTypes = {"text/html", "application/json", "application/octet-stream",
                                                          "keep-alive"};

platform::HttpFailure transportFailure(std::string description) {
  return {platform::HttpFailure::Kind::transport, std::move(description), 0};
}

}  // namespace

ServiceExchange::ServiceExchange(std::shared_ptr<ConnectionState> state, std::shared_ptr<const ZorvanHttpCall> call,
                                 ZorvanHttpConnectionProtocol::Prepare prepare,
                                 ZorvanHttpConnectionProtocol::Result result)
    : state_(std::move(state)), call_(std::move(call)), prepare_(std::move(prepare)), result_(std::move(result)) {}

ServiceExchange::ServiceExchange(std::shared_ptr<ConnectionState> state, ZorvanHttpCall call,
                                 ZorvanHttpConnectionProtocol::Result result)
    : state_(std::move(state)), call_(std::move(call)), result_(std::move(result)) {}

std::variant<platform::HttpRequest, platform::HttpFailure> ServiceExchange::request() {
  // Leaves a null pointer in call_, so request() must run only once. The call now lives in this
  // local, and the reference below stays valid until the method returns.
  const auto taken = std::exchange(call_, nullptr);
  const auto* kept = std::get_if<ZorvanHttpCall>(&taken);
  const ZorvanHttpCall& call = kept ? *kept : *std::get<std::shared_ptr<const ZorvanHttpCall>>(taken);
  // Registered before the first log line and held until the end of deliver(), so the masking
  // covers the whole exchange.
  secrets_ = std::make_unique<platform::SecretValues::Scope>(requestSecrets(call.address, call.token, call.parameters));
  state_->logger().verbose(requestLogLine(call.address, call.parameters));
  platform::HttpRequest request = state_->baseRequest(call.token);
  // Placed at the front, ahead of the "Authorization" header that baseRequest may have added.
  request.headers.insert(request.headers.begin(), {"SDK-Version", kZorvanSdkVersion});
  request.acceptableContentTypes = kAcceptableContentTypes;
  // Every method other than these two exact spellings is sent as GET, with its parameters in the
  // address instead of a body.
  if (call.method != "POST" && call.method != "DELETE") {
    request.method = "GET";
    request.url = call.address + queryString(call.parameters);
    return request;
  }
  request.method = call.method;
  request.url = call.address;
  // No parameters means neither a body nor a "Content-Type" header.
  if (!call.parameters) return request;
  if (!call.parameters->is_object()) return transportFailure("the parameters are not a dictionary");
  try {
    // A strict dump() throws on text that is not valid UTF-8, which is turned into a failure here
    // instead of escaping to the client.
    request.body = call.parameters->dump();
  } catch (const Value::exception& e) {
    return transportFailure(std::string("the parameters cannot be encoded as JSON: ") + e.what());
  }
  request.headers.emplace_back("Content-Type", "application/json");
  return request;
}

// A success can leave both members empty, for example a 204 without a body, so an absent
// dictionary alone does not mean failure.
void ServiceExchange::map(platform::HttpResult result) {
  ZorvanLoggerProtocol& logger = state_->logger();
  if (auto* failure = std::get_if<platform::HttpFailure>(&result)) {
    error_ = answer::errorFromTransport(failure->description);
    logAfterDelivery_ = true;
    return;
  }
  const auto& response = std::get<platform::HttpResponse>(result);
  if (answer::isSuccessStatus(response.status)) {
    std::string mimeType = response.mimeType.value_or("-");
    dictionary_ = answer::parseBody(response.body, mimeType, logger);
    // Comes after parseBody, which still needs the text that is moved away here.
    state_->setMimeType(std::move(mimeType));
    return;
  }
  // The status goes with the service's error, so a caller can tell a refusal from an outage.
  const Error bodyError = answer::errorFromBody(response.body, logger);
  // A status of 403 with "error_code" 7 gives an error with code 7 and 403 under
  // kHttpStatusCodeKey. User info that is no object is replaced by an empty one, so the key can be
  // added.
  Value info = bodyError.userInfo().is_object() ? bodyError.userInfo() : Value::object();
  info[kHttpStatusCodeKey] = response.status;
  error_ = Error(bodyError.domain(), bodyError.code(), std::move(info));
  logger.verboseError("HTTP request error", error_);
}

bool ServiceExchange::answered(platform::HttpResult result) {
  try {
    map(std::move(result));  // the body is freed here, whatever its size
    if (prepare_) prepare_(dictionary_, error_);
  } catch (...) {
    // Not the exception's text: it may quote the answer.
    dictionary_.reset();
    // Replaces whatever map() or the preparation had left, so the caller gets this error and no
    // half-finished dictionary.
    error_ = answer::errorFromTransport("the answer could not be read");
    logAfterDelivery_ = true;
  }
  // What the preparation holds is released here too, off the main queue.
  prepare_ = nullptr;
  // True even without a result callback, as deliver() may still have a log line to write and has
  // the secrets to release.
  return true;
}

// The secrets go last: the caller's callback and the late log line may both handle text that holds
// them.
void ServiceExchange::deliver() {
  if (result_) result_(dictionary_, error_);
  if (logAfterDelivery_) state_->logger().verboseError("HTTP request error", error_);
  secrets_.reset();
}

}  // namespace zorvan
