#include "telemetry/firebase/ZorvanConfigFirebase.h"

namespace zorvan {

void ZorvanConfigFirebase::fetchRemoteConfig(std::function<void(const std::optional<Error>& error)> completion) {
  if (completion) completion(std::nullopt);
}

std::optional<std::string> ZorvanConfigFirebase::getString(const std::string&) { return std::nullopt; }

std::uint64_t ZorvanConfigFirebase::valuesGeneration() const { return 0; }

}  // namespace zorvan
