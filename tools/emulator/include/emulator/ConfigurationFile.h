#pragma once

#include <optional>
#include <string>

#include "emulator/Http.h"

namespace zorvan::emulator {

class Emulator;

// Stocks an emulator from one JSON document, so that a game's own tests can run the emulator as a
// program (`--config FILE`):
//   {"store": {"storefront": {...}, "products": [...], "outcome": "purchased", "receipt_withheld": false},
//    "parameters": {"<name>": {...}},
//    "users": [{"device_id": "...", "banned": false}, {"login": "..."}],
//    "faults": [{"path": "/billing/...", "status": 503, "code": 1, "message": "...", "times": 1}]}
// Every key is optional. Answers what is wrong (the emulator is then left as it was for that key
// and the ones after it), or none when all of it was taken.
std::optional<std::string> applyConfiguration(Emulator& emulator, const Json& configuration);

}  // namespace zorvan::emulator
