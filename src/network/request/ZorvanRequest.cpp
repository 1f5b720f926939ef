#include <zorvan/ZorvanRequest.h>

#include "platform/runtime/RunLoop.h"

namespace zorvan {

ZorvanRequest::ZorvanRequest(std::shared_ptr<ZorvanModel> model, std::shared_ptr<ZorvanHttpConnectionProtocol> connection,
                             std::string address, std::optional<Value> parameters, std::optional<std::string> method,
                             std::optional<std::string> token, std::optional<std::string> url)
    : model_(std::move(model)),
      connection_(std::move(connection)),
      address_(std::move(address)),
      parameters_(std::move(parameters)),
      method_(std::move(method)),
      token_(std::move(token)),
      url_(std::move(url)) {}

void ZorvanRequest::execute(Completion completion) {
  if (!connection_) {
    platform::dispatchMain([completion = std::move(completion)] {
      if (completion) completion(nullptr, Error::make(-1, "the request has no connection"));
    });
    return;
  }
  // The answer keeps the model alive, not the request.
  connection_->execute(address_, token_, parameters_, method_.value_or("GET"),
                       [model = model_, parsed = parsedCompletely_, completion = std::move(completion)](
                           const std::optional<Value>& dictionary, const std::optional<Error>& error) {
                         if (error) {
                           if (completion) completion(nullptr, error);
                           return;
                         }
                         if (dictionary && model) *parsed = model->parse(*dictionary);
                         if (completion) completion(model, std::nullopt);
                       });
}

void ZorvanRequest::upload(UploadCompletion completion) {
  if (!connection_ || !url_) {
    platform::dispatchMain([completion = std::move(completion)] {
      if (completion) completion(Error::make(-1, "the request has no file to upload"));
    });
    return;
  }
  connection_->upload(address_, token_, *url_, std::move(completion));
}

}  // namespace zorvan
