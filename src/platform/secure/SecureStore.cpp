#include "platform/secure/SecureStore.h"

#include <algorithm>
#include <utility>

#include "platform/application/Application.h"
#include "platform/runtime/ProcessInstance.h"
#include "platform/secure/FileSecureStore.h"

namespace zorvan::platform {

namespace {
ProcessInstance<SecureStore>& standard() {
  static auto* instance = new ProcessInstance<SecureStore>([]() -> std::shared_ptr<SecureStore> {
    return std::make_shared<FileSecureStore>(Application::current()->dataDirectory() + "/secure");
  });
  return *instance;
}
}  // namespace

bool isValidSecureEntryName(const std::string& name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

std::shared_ptr<SecureStore> standardSecureStore() { return standard().get(); }

void setStandardSecureStore(std::shared_ptr<SecureStore> store) { standard().set(std::move(store)); }

}  // namespace zorvan::platform
