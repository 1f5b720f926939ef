#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "emulator/Http.h"

namespace zorvan::emulator {

// How the emulator misbehaves on one path. A fault with a status or a body answers instead of the
// service (which then does nothing); one with only a content type changes the service's answer.
struct Fault {
  std::chrono::milliseconds delay{0};
  std::optional<int> status;
  std::optional<std::string> body;
  std::optional<std::string> contentType;
  bool resetConnection = false;  // sends the headers, then drops the connection mid-answer
  bool serviceRunsFirst = false; // the service handles the request (and keeps what it did) first
  int times = -1;                // how many requests it applies to; -1 for all

  static Fault delayed(std::chrono::milliseconds delay);
  // A failure status with the services' error body.
  static Fault error(int status, std::int64_t code, const std::string& message);
  // Any status, body and content type, as given (wrongly typed or malformed bodies, plain text...).
  static Fault answer(int status, std::string body, std::string contentType = "application/json");
  // A 200 whose JSON is cut off.
  static Fault malformedBody();
  static Fault wrongContentType(std::string contentType);
  static Fault droppedConnection();
  // The service does its work, then the answer is lost to the given fault (a dropped connection or
  // a status): the client cannot tell that the request went through.
  static Fault afterService(Fault fault);
};

}  // namespace zorvan::emulator
