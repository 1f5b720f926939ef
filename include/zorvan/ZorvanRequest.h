#pragma once

#include <memory>
#include <optional>
#include <string>

#include <zorvan/Value.h>
#include <zorvan/ZorvanHttpConnectionProtocol.h>
#include <zorvan/ZorvanModel.h>
#include <zorvan/ZorvanRequestProtocol.h>

namespace zorvan {

// A request as the service clients describe it: all fields are set at creation and never change.
class ZorvanRequest final : public ZorvanRequestProtocol {
 public:
  ZorvanRequest(std::shared_ptr<ZorvanModel> model, std::shared_ptr<ZorvanHttpConnectionProtocol> connection,
                std::string address, std::optional<Value> parameters, std::optional<std::string> method,
                std::optional<std::string> token, std::optional<std::string> url = std::nullopt);

  const std::shared_ptr<ZorvanModel>& model() const { return model_; }
  const std::shared_ptr<ZorvanHttpConnectionProtocol>& connection() const { return connection_; }
  const std::string& address() const { return call_->address; }
  const std::optional<Value>& parameters() const { return call_->parameters; }
  const std::optional<std::string>& method() const { return method_; }
  const std::optional<std::string>& token() const { return call_->token; }
  // The file that upload() sends.
  const std::optional<std::string>& url() const { return url_; }

  // Hands the model to the completion: filled when the answer carried a dictionary, as made
  // otherwise (for example after a 204), never with an error besides. The model is filled off the
  // main queue, before the completion runs there.
  void execute(Completion completion) override;
  void upload(UploadCompletion completion) override;

  // Whether the model's parse found every field it requires: none until an answer was parsed.
  // Set before the completion runs, so receivers can refuse an incomplete answer.
  std::optional<bool> parsedCompletely() const { return *parsedCompletely_; }

 private:
  std::shared_ptr<ZorvanModel> model_;
  std::shared_ptr<ZorvanHttpConnectionProtocol> connection_;
  // The address, token, parameters and method, handed to the connection as they are.
  std::shared_ptr<const ZorvanHttpCall> call_;
  std::optional<std::string> method_;
  std::optional<std::string> url_;
  std::shared_ptr<std::optional<bool>> parsedCompletely_ = std::make_shared<std::optional<bool>>();
};

}  // namespace zorvan
