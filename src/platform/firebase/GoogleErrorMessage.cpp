/*
 * Digs the text out of a parsed error body level by level, testing each type first, so a body that
 * is not JSON or has another shape falls through to the status text.
 */
#include "platform/firebase/GoogleErrorMessage.h"

#include "platform/json/BoundedJson.h"

namespace zorvan::platform {

std::string googleErrorMessage(const HttpResponse& response) {
  auto body = parseJson(response.body);
  if (body && body->is_object()) {
    auto error = body->find("error");
    if (error != body->end() && error->is_object()) {
      auto message = error->find("message");
      if (message != error->end() && message->is_string()) return message->get<std::string>();
    }
  }
  return "HTTP status " + std::to_string(response.status);
}

}  // namespace zorvan::platform
