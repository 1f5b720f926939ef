/*
 * Keeps the process-wide store in one lazily filled holder: the accessor, the replacement and the
 * flush share it, so a store set by a test is the one flushed.
 */
#include "platform/secure/SecureStore.h"

#include <utility>

#include "platform/application/Application.h"
#include "platform/files/FileSystem.h"
#include "platform/runtime/ProcessInstance.h"
#include "platform/secure/FileSecureStore.h"

namespace zorvan::platform {

namespace {
ProcessInstance<SecureStore>& standard() {
  // Allocated and never deleted, so it outlives static destruction and can still be reached at
  // exit.
  static auto* instance = new ProcessInstance<SecureStore>([]() -> std::shared_ptr<SecureStore> {
    // A token written just before the game returns from main reaches the disk in the exit sequence.
    return std::make_shared<FileSecureStore>(Application::current()->dataDirectoryPath() + "/secure");
  });
  return *instance;
}
}  // namespace

bool isValidSecureEntryName(const std::string& name) {
  return isSafeFileName(name, 128) && !FileSecureStore::isLegacyTemporaryName(name);
}

std::shared_ptr<SecureStore> standardSecureStore() { return standard().get(); }

void setStandardSecureStore(std::shared_ptr<SecureStore> store) { standard().set(std::move(store)); }

bool flushStandardSecureStore(std::chrono::milliseconds timeout) {
  auto store = standard().existing();
  // With no store there is nothing to flush, which counts as success.
  return !store || store->flush(timeout);
}

}  // namespace zorvan::platform
