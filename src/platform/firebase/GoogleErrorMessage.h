#pragma once

#include <string>

#include "platform/http/HttpClient.h"

namespace zorvan::platform {

// The "message" of a Google API's error answer, {"error":{"code","message","status"}}, or the
// HTTP status when the answer carries none.
std::string googleErrorMessage(const HttpResponse& response);

}  // namespace zorvan::platform
