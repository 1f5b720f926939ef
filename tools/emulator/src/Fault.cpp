/*
 * Builds descriptions of failures to inject, each factory setting just the fields its failure
 * needs and leaving the others at their defaults.
 */
#include "emulator/Fault.h"

namespace zorvan::emulator {

Fault Fault::delayed(std::chrono::milliseconds delay) {
  Fault f;
  f.delay = delay;
  return f;
}

Fault Fault::error(int status, std::int64_t code, const std::string& message) {
  // Goes through Response::error so the body has the same JSON shape as a regular error.
  auto r = Response::error(status, code, message);
  return answer(r.status, r.body, r.contentType);
}

Fault Fault::answer(int status, std::string body, std::string contentType) {
  Fault f;
  f.status = status;
  f.body = std::move(body);
  f.contentType = std::move(contentType);
  return f;
}

// Status 200 with JSON cut off before a value, so only parsing fails.
Fault Fault::malformedBody() { return answer(200, R"({"user_game_id": 1001, "display_name": )"); }

Fault Fault::wrongContentType(std::string contentType) {
  Fault f;
  f.contentType = std::move(contentType);
  return f;
}

Fault Fault::droppedConnection() {
  Fault f;
  f.resetConnection = true;
  return f;
}

Fault Fault::afterService(Fault fault) {
  fault.serviceRunsFirst = true;
  return fault;
}

}  // namespace zorvan::emulator
