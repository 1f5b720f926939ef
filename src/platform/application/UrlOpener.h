#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zorvan::platform {

// Opens an address outside the library (the browser, the store, another application).
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Answers whether the address was handed over.
  virtual bool open(const std::string& absoluteUrl) = 0;
};

// The desktop's opener (xdg-open), started without a shell so the address is one argument.
class SystemUrlOpener final : public UrlOpener {
 public:
  bool open(const std::string& absoluteUrl) override;
};

// Keeps the addresses it was asked to open (tests).
class RecordingUrlOpener final : public UrlOpener {
 public:
  bool open(const std::string& absoluteUrl) override;
  std::vector<std::string> opened() const;
  void setAnswer(bool answer);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  bool answer_ = true;
};

std::shared_ptr<UrlOpener> urlOpener();
// None goes back to the system opener.
void setUrlOpener(std::shared_ptr<UrlOpener> opener);

}  // namespace zorvan::platform
