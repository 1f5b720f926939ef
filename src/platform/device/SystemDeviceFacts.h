#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/DeviceFacts.h"

namespace zorvan::platform {

// The facts of this Linux machine. The identifier for the vendor is derived, never stored: an
// HMAC-SHA-256 keyed with the machine id over the vendor (the bundle identifier up to its last
// "."), shaped as a version-4 UUID. The machine id itself never leaves this class.
// The files are read once, on a thread of their own that starts with the object, so that the
// game's thread never opens them; a question asked before they are read waits for them.
class SystemDeviceFacts final : public DeviceFacts {
 public:
  struct Sources {
    std::string bundleIdentifier;  // empty: the vendor is unknown and there is no identifier
    std::vector<std::string> machineIdFiles = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
    std::string osReleaseFile = "/etc/os-release";
    // How a file is read; none: as a regular file of at most 64 KiB (links followed, anything else,
    // a FIFO included, refused without waiting). Tests hold a read back with their own.
    std::function<std::optional<std::string>(const std::string& path)> readFile;
  };

  explicit SystemDeviceFacts(Sources sources);
  ~SystemDeviceFacts() override;

  std::string model() const override;            // the kernel's name, "Linux"
  std::string systemVersion() const override;    // VERSION_ID of os-release, else the kernel release
  std::optional<std::string> identifierForVendor() const override;

  // The derivation on its own: none when the machine id is not 32 hex digits (or all zero) or
  // the bundle identifier is empty.
  static std::optional<std::string> vendorIdentifier(std::string_view machineId, std::string_view bundleIdentifier);

 private:
  struct Facts {
    std::string model;
    std::string systemVersion;
    std::optional<std::string> identifier;
  };
  class Loading;

  static Facts read(const Sources& sources);
  const Facts& facts() const;

  const Sources sources_;
  std::shared_ptr<Loading> loading_;  // shared with the reading thread
};

}  // namespace zorvan::platform
