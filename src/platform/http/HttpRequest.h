#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zorvan::platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One part of a multipart form body. The file's bytes are read by the client off the caller's thread.
struct HttpFormPart {
  std::string name;
  std::optional<std::string> fileName;
  std::optional<std::string> contentType;
  std::string data;                      // used when filePath is absent
  std::optional<std::string> filePath;   // read whole just before sending
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::optional<std::string> body;       // sent as it stands
  std::vector<HttpFormPart> formParts;   // non-empty: a multipart form body instead of `body`
  // MIME types ("type/subtype") a non-empty answer body must have; empty accepts any.
  std::vector<std::string> acceptableContentTypes;
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds totalTimeout{30'000};
  // Runs on the client's thread once the request is under way (its files open), before its
  // completion; not when it fails before that.
  std::function<void()> onStarted;
};

struct HttpResponse {
  long status = 0;
  // The MIME type of the answer in lower case, without parameters; none when the answer named none.
  std::optional<std::string> mimeType;
  HttpHeaders headers;
  std::string body;
};

struct HttpFailure {
  enum class Kind {
    transport,     // no answer, time-out, refused content type, malformed address, dropped connection
    fileRead,      // a form part's file could not be read; errorNumber holds errno
    cancelled,     // cancelled by the caller
  };
  Kind kind = Kind::transport;
  std::string description;
  int errorNumber = 0;
};

using HttpResult = std::variant<HttpResponse, HttpFailure>;

}  // namespace zorvan::platform
