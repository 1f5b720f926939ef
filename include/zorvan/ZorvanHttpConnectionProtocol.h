#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <zorvan/Error.h>
#include <zorvan/Value.h>

namespace zorvan {

// One call to a publisher service as its caller describes it, shared with the connection as it
// stands: the connection builds the request from it off the caller's thread.
struct ZorvanHttpCall {
  std::string address;
  std::optional<std::string> token;
  std::optional<Value> parameters;
  std::string method;
};

// The one connection through which every call to a publisher service passes.
class ZorvanHttpConnectionProtocol {
 public:
  // Exactly one is meaningful: an error, or a success with a dictionary (an object) or none.
  using Result = std::function<void(const std::optional<Value>& dictionary, const std::optional<Error>& error)>;
  // Runs with the mapped answer before `result`, off the main queue (but for the no-network
  // refusal, which runs both at once on the calling thread). It may take the dictionary (keep what
  // it needs in its own state, so a large answer is neither copied nor freed on the main queue) or
  // turn the answer into an error; `result` gets what it leaves.
  using Prepare = std::function<void(std::optional<Value>& dictionary, std::optional<Error>& error)>;
  using UploadResult = std::function<void(const std::optional<Error>& error)>;

  virtual ~ZorvanHttpConnectionProtocol() = default;

  // Answers arrive on the main queue; the no-network refusal (code 9) arrives before this returns.
  virtual void execute(const std::string& address, const std::optional<std::string>& token,
                       const std::optional<Value>& parameters, const std::string& method, Result result) = 0;
  // execute() of a call handed over whole, with the answer prepared off the main queue first. A
  // connection that cannot do better prepares the answer where it delivers it.
  virtual void executeCall(std::shared_ptr<const ZorvanHttpCall> call, Prepare prepare, Result result) {
    execute(call->address, call->token, call->parameters, call->method,
            [prepare = std::move(prepare), result = std::move(result)](const std::optional<Value>& dictionary,
                                                                     const std::optional<Error>& error) {
              std::optional<Value> kept = dictionary;
              std::optional<Error> outcome = error;
              if (prepare) prepare(kept, outcome);
              if (result) result(kept, outcome);
            });
  }
  // Multipart upload of the file at filePath; success only on status 201.
  virtual void upload(const std::string& address, const std::optional<std::string>& token,
                      const std::string& filePath, UploadResult result) = 0;
};

}  // namespace zorvan
