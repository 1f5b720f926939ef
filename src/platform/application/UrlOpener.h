#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zorvan::platform {

// The platform's address of the application's page in the system settings.
inline constexpr const char* kSettingsPageAddress = "app-settings:";

// Opens an address outside the library (the browser, the settings page). Only absolute http and
// https addresses and the settings page are handed on: an address from outside (a downloaded
// parameter, a page's link) must not reach local files or other handlers of the desktop.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;

  // Answers whether the address was handed on; a refused one is logged by its scheme only (the
  // rest may carry tokens).
  bool open(const std::string& address);
  // The same; the completion hears the answer on the main queue.
  void open(const std::string& address, std::function<void(bool opened)> completion);

  // Whether the address is one that is handed on.
  static bool isOpenable(const std::string& address);

 protected:
  // Hands on an address that passed the check.
  virtual bool launch(const std::string& address) = 0;
};

// The desktop's opener: xdg-open, started detached through a shell that only backgrounds it (the
// address is a positional argument, never read as shell text), so a browser that stays open holds
// no thread of the library. The shell's own exit, at once, is reaped on a short thread of its own.
class SystemUrlOpener final : public UrlOpener {
 protected:
  bool launch(const std::string& address) override;
};

// Keeps the addresses it was asked to open (tests).
class RecordingUrlOpener final : public UrlOpener {
 public:
  std::vector<std::string> opened() const;
  void setAnswer(bool answer);

 protected:
  bool launch(const std::string& address) override;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  bool answer_ = true;
};

std::shared_ptr<UrlOpener> urlOpener();
// None goes back to the system opener.
void setUrlOpener(std::shared_ptr<UrlOpener> opener);

}  // namespace zorvan::platform
