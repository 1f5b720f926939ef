#include "platform/firebase/FirebaseInstallation.h"

#include <mutex>

#include "platform/crypto/RandomBytes.h"

namespace zorvan::platform {

namespace {
constexpr const char* kKey = "firebase_installation_id";
constexpr std::size_t kLength = 22;
}  // namespace

std::string firebaseInstallationId(UserDefaults& defaults) {
  // Two first callers must not make two identifiers.
  static auto* mutex = new std::mutex;
  std::lock_guard lock(*mutex);
  if (auto stored = defaults.object(kKey); stored && stored->is_string() && stored->get_ref<const std::string&>().size() == kLength) {
    return stored->get<std::string>();
  }
  std::string id = base64UrlEncode(randomBytes(17)).substr(0, kLength);
  // The identifier's first four bits are 0111, as the service's own identifiers are.
  id[0] = "cdef"[static_cast<unsigned char>(id[0]) % 4];
  defaults.set(kKey, id);
  return id;
}

}  // namespace zorvan::platform
