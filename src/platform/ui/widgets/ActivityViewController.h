#pragma once

#include <vector>

#include <zorvan/Value.h>

#include "platform/ui/ViewController.h"

namespace zorvan::platform {

// The system share sheet for a list of items (texts, file paths).
class ActivityViewController : public ViewController {
 public:
  explicit ActivityViewController(std::vector<Value> activityItems)
      : ViewController("UIActivityViewController"), items_(std::move(activityItems)) {}
  const std::vector<Value>& activityItems() const { return items_; }

 private:
  std::vector<Value> items_;
};

}  // namespace zorvan::platform
