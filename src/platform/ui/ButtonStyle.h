#pragma once

#include <string>

#include "platform/ui/Node.h"

namespace zorvan::platform::ui {

struct ButtonStyleConfiguration {
  Node label;
  bool isPressed = false;
};

// Answers the view a button shows for its label. Given to a button, or to a container for every
// button inside it.
class ButtonStyle {
 public:
  virtual ~ButtonStyle() = default;
  virtual std::string name() const = 0;
  virtual Node makeBody(const ButtonStyleConfiguration& configuration) const = 0;
};

// The platform's default: the label tinted with the accent colour, unless it has a colour of its own.
class AutomaticButtonStyle final : public ButtonStyle {
 public:
  std::string name() const override { return "automatic"; }
  Node makeBody(const ButtonStyleConfiguration& configuration) const override {
    return configuration.label.foregroundColor(ViewColor::accent());
  }
};

// The label as it is.
class PlainButtonStyle final : public ButtonStyle {
 public:
  std::string name() const override { return "plain"; }
  Node makeBody(const ButtonStyleConfiguration& configuration) const override { return configuration.label; }
};

}  // namespace zorvan::platform::ui
