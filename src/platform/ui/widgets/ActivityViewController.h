#pragma once

#include <any>
#include <vector>

#include "platform/ui/ViewController.h"

namespace zorvan::platform {

// The system share sheet for a list of items of any kind (texts, file paths).
class ActivityViewController : public ViewController {
 public:
  explicit ActivityViewController(std::vector<std::any> activityItems)
      : ViewController("UIActivityViewController"), items_(std::move(activityItems)) {}
  const std::vector<std::any>& activityItems() const { return items_; }

 private:
  std::vector<std::any> items_;
};

}  // namespace zorvan::platform
