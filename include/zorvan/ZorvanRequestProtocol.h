#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <zorvan/Error.h>
#include <zorvan/ZorvanModel.h>

namespace zorvan {

// One call to a publisher service, built by a service client and run once by its caller.
class ZorvanRequestProtocol {
 public:
  // An error and no model, or the request's model (filled when the answer carried a dictionary).
  using Completion = std::function<void(const std::shared_ptr<ZorvanModel>& model, const std::optional<Error>& error)>;
  using UploadCompletion = std::function<void(const std::optional<Error>& error)>;

  virtual ~ZorvanRequestProtocol() = default;
  virtual void execute(Completion completion) = 0;
  virtual void upload(UploadCompletion completion) = 0;
};

}  // namespace zorvan
