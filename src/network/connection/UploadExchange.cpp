#include "network/connection/UploadExchange.h"

#include "core/device/Device.h"
#include "network/connection/AnswerMapping.h"
#include "network/connection/RequestLogLine.h"

namespace zorvan {

UploadExchange::UploadExchange(std::shared_ptr<ConnectionState> state, std::string address,
                               std::optional<std::string> token, std::string filePath,
                               ZorvanHttpConnectionProtocol::UploadResult result)
    : state_(std::move(state)),
      address_(std::move(address)),
      token_(std::move(token)),
      filePath_(std::move(filePath)),
      result_(std::move(result)) {}

std::variant<platform::HttpRequest, platform::HttpFailure> UploadExchange::request() {
  // No "SDK-Version" here: the log service takes only the token.
  platform::HttpRequest request = state_->baseRequest(token_);
  request.method = "POST";
  request.url = address_;
  platform::HttpFormPart file;
  file.name = "file";
  file.fileName = "file";
  file.contentType = "text/plain";
  file.filePath = filePath_;  // read by the client as it sends
  request.formParts.push_back(std::move(file));
  // Logged once the client has opened the file and the request is under way.
  request.onStarted = [state = state_, line = requestLogLine(address_, std::nullopt)] { state->logger().verbose(line); };
  if (auto id = deviceId()) {
    platform::HttpFormPart device;
    device.name = "device_id";
    device.data = *id;
    request.formParts.push_back(std::move(device));
  }
  return request;
}

bool UploadExchange::answered(platform::HttpResult result) {
  // A file that cannot be read is logged even when nobody waits for the outcome.
  if (auto* failure = std::get_if<platform::HttpFailure>(&result)) {
    if (failure->kind != platform::HttpFailure::Kind::fileRead) {
      error_ = answer::errorFromTransport(failure->description);
    } else {
      error_ = Error("NSPOSIXErrorDomain", failure->errorNumber, Value{{kLocalizedDescriptionKey, failure->description}});
      state_->logger().verboseError("", error_);
    }
  } else if (const auto& response = std::get<platform::HttpResponse>(result); response.status != 201) {
    error_ = answer::errorFromBody(response.body, state_->logger());
  }
  return static_cast<bool>(result_);
}

void UploadExchange::deliver() { result_(error_); }

}  // namespace zorvan
