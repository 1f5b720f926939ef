#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace zorvan::platform {

// The general pasteboard: the last text copied in this process.
class Pasteboard {
 public:
  static Pasteboard& general();

  std::optional<std::string> string() const;
  void setString(std::string text);
  void clear();

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> text_;
};

}  // namespace zorvan::platform
