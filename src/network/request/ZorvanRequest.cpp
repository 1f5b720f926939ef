/*
 * Ties one HTTP call to the model that its answer fills. The constructor fixes the call as a
 * shared constant; execute gives the connection one callback that parses the answer into the model
 * and another that reports to the caller, while upload sends the file at the url under the same
 * address and token.
 */
#include <zorvan/ZorvanRequest.h>

#include "platform/runtime/RunLoop.h"

namespace zorvan {

// Members are initialised in declaration order: call_ has to come before method_, which moves the
// method away.
ZorvanRequest::ZorvanRequest(std::shared_ptr<ZorvanModel> model, std::shared_ptr<ZorvanHttpConnectionProtocol> connection,
                             std::string address, std::optional<Value> parameters, std::optional<std::string> method,
                             std::optional<std::string> token, std::optional<std::string> url)
    : model_(std::move(model)),
      connection_(std::move(connection)),
      call_(std::make_shared<const ZorvanHttpCall>(
          ZorvanHttpCall{std::move(address), std::move(token), std::move(parameters), method.value_or("GET")})),
      method_(std::move(method)),
      url_(std::move(url)) {}

void ZorvanRequest::execute(Completion completion) {
  if (!connection_) {
    platform::dispatchMain([completion = std::move(completion)] {
      if (completion) completion(nullptr, Error::make(-1, "the request has no connection"));
    });
    return;
  }
  // The answer keeps the model alive, not the request. The model is filled where the answer is
  // read, and the dictionary dropped there: the completion gets the model only.
  connection_->executeCall(
      call_,
      [model = model_, parsed = parsedCompletely_](std::optional<Value>& dictionary, const std::optional<Error>& error) {
        // The parse result goes to the shared flag, not to the completion: a model that rejected
        // its answer is still delivered without an error.
        if (!error && dictionary && model) *parsed = model->parse(*dictionary);
        dictionary.reset();
      },
      [model = model_, completion = std::move(completion)](const std::optional<Value>&,
                                                           const std::optional<Error>& error) {
        if (!completion) return;
        if (error) {
          completion(nullptr, error);
        } else {
          completion(model, std::nullopt);
        }
      });
}

void ZorvanRequest::upload(UploadCompletion completion) {
  if (!connection_ || !url_) {
    platform::dispatchMain([completion = std::move(completion)] {
      if (completion) completion(Error::make(-1, "the request has no file to upload"));
    });
    return;
  }
  connection_->upload(call_->address, call_->token, *url_, std::move(completion));
}

}  // namespace zorvan
