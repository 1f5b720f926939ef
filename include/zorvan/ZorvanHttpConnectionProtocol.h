#pragma once

#include <functional>
#include <optional>
#include <string>

#include <zorvan/Error.h>
#include <zorvan/Value.h>

namespace zorvan {

// The one connection through which every call to a publisher service passes.
class ZorvanHttpConnectionProtocol {
 public:
  // Exactly one is meaningful: an error, or a success with a dictionary (an object) or none.
  using Result = std::function<void(const std::optional<Value>& dictionary, const std::optional<Error>& error)>;
  using UploadResult = std::function<void(const std::optional<Error>& error)>;

  virtual ~ZorvanHttpConnectionProtocol() = default;

  // Answers arrive on the main queue; the no-network refusal (code 9) arrives before this returns.
  virtual void execute(const std::string& address, const std::optional<std::string>& token,
                       const std::optional<Value>& parameters, const std::string& method, Result result) = 0;
  // Multipart upload of the file at filePath; success only on status 201.
  virtual void upload(const std::string& address, const std::optional<std::string>& token,
                      const std::string& filePath, UploadResult result) = 0;
};

}  // namespace zorvan
