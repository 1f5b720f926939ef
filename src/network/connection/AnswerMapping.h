#pragma once

#include <optional>
#include <string>

#include <zorvan/Error.h>
#include <zorvan/Value.h>

#include "core/logging/ZorvanLoggerProtocol.h"

namespace zorvan {

// How the publisher's services' answers become dictionaries and errors.
namespace answer {

// Code 9: nothing was sent because the device has no network.
Error noConnectionError();
// Code -1 with the HTTP client's description of the failure.
Error errorFromTransport(const std::string& description);

// A JSON object gives its dictionary; any other JSON gives none quietly; a body that does not
// parse gives none after the parser's error is logged.
std::optional<Value> parseJson(const std::string& body, ZorvanLoggerProtocol& logger);

// The dictionary of a success. A "text/html" answer is a plain text handed on as {"data": text},
// kept exactly as it came (undecodable UTF-8 gives none); anything else is parsed as JSON.
std::optional<Value> parseBody(const std::string& body, const std::string& mimeType, ZorvanLoggerProtocol& logger);

// The error of a failure status: the body's "error_code" (an integer, else -1) and
// "error_message" (a text, else "nil"); "unknown error" and -1 when the body is no JSON object.
Error errorFromBody(const std::string& body, ZorvanLoggerProtocol& logger);

bool isSuccessStatus(long status);

}  // namespace answer
}  // namespace zorvan
