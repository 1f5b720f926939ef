#include "platform/secure/SecureStore.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/application/Application.h"
#include "platform/secure/FileSecureStore.h"

namespace zorvan::platform {

namespace {
std::mutex& standardMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::shared_ptr<SecureStore>& standardInstance() {
  static auto* s = new std::shared_ptr<SecureStore>;
  return *s;
}
}  // namespace

bool isValidSecureEntryName(const std::string& name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

std::shared_ptr<SecureStore> standardSecureStore() {
  std::lock_guard lock(standardMutex());
  auto& instance = standardInstance();
  if (!instance) instance = std::make_shared<FileSecureStore>(Application::current()->dataDirectory() + "/secure");
  return instance;
}

void setStandardSecureStore(std::shared_ptr<SecureStore> store) {
  std::shared_ptr<SecureStore> previous;
  {
    std::lock_guard lock(standardMutex());
    previous = std::exchange(standardInstance(), std::move(store));
  }
}

}  // namespace zorvan::platform
