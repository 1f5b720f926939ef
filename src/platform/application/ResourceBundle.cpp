/*
 * Finds the directory of the library's own resources and keeps one shared Bundle for it in a
 * process-wide holder. The lookup runs inside the holder's factory, and both the getter and the
 * replacement go through that holder.
 */
#include "platform/application/ResourceBundle.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/files/FileSystem.h"
#include "platform/runtime/ProcessInstance.h"

namespace zorvan::platform {

namespace {
ProcessInstance<const Bundle>& located() {
  // Allocated and never deleted, so code running during static destruction can still reach it.
  static auto* instance = new ProcessInstance<const Bundle>(
      []() -> std::shared_ptr<const Bundle> { return std::make_shared<const Bundle>(locateResourceBundle()); });
  return *instance;
}
}  // namespace

std::string locateResourceBundle() {
  const std::string directoryName = std::string(kResourceBundleName) + ".bundle";
  if (const char* setting = std::getenv("ZORVAN_RESOURCE_BUNDLE"); setting && *setting) return setting;
  // The binary holding this code: the game's program, or the shared library when built as one.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&locateResourceBundle), &info) != 0 && info.dli_fname && *info.dli_fname) {
    // Symbolic links are resolved: /usr/bin/game linked to /opt/game/run looks in /opt/game.
    // Failure sets ec and falls through, without throwing.
    std::error_code ec;
    auto binary = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) return (binary.parent_path() / directoryName).string();
  }
  return executableDirectory().value_or(".") + "/" + directoryName;
}

std::shared_ptr<const Bundle> resourceBundle() { return located().get(); }

void setResourceBundle(std::shared_ptr<const Bundle> bundle) { located().set(std::move(bundle)); }

}  // namespace zorvan::platform
