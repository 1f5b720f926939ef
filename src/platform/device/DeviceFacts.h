#pragma once

#include <memory>
#include <optional>
#include <string>

namespace zorvan::platform {

// What the library may know about the device it runs on.
class DeviceFacts {
 public:
  virtual ~DeviceFacts() = default;
  // The kind of device ("iPhone" on the phone, "Linux" here).
  virtual std::string model() const = 0;
  // The operating system's version text, as the system gives it ("17.4", "12", "22.04").
  virtual std::string systemVersion() const = 0;
  // A UUID text (36 characters, upper case) that stays the same for this device and every game
  // of one vendor, and differs between vendors; none when the system cannot give one.
  virtual std::optional<std::string> identifierForVendor() const = 0;
  // The operating system's name ("iOS" on the phone; the kernel's name here).
  virtual std::string systemName() const;
  // The name the owner gave the device (the host name here).
  virtual std::string name() const;
};

// The facts every part of the library reads; tests install a FakeDeviceFacts.
std::shared_ptr<DeviceFacts> deviceFacts();
// Replaces them; nullptr restores the system's.
void setDeviceFacts(std::shared_ptr<DeviceFacts> facts);

}  // namespace zorvan::platform
