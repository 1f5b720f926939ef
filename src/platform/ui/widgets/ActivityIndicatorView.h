/*
 * Holds a spinner's state: a style fixed at construction, a colour that starts as the primary one,
 * and a flag, false at first, that start and stop switch. Nothing here draws or keeps time.
 */
#pragma once

#include "platform/graphics/ViewColor.h"

namespace zorvan::platform {

enum class ActivityIndicatorStyle { medium, large };

// The platform's spinning indicator.
class ActivityIndicatorView {
 public:
  explicit ActivityIndicatorView(ActivityIndicatorStyle style) : style_(style) {}

  ActivityIndicatorStyle style() const { return style_; }
  const ViewColor& color() const { return color_; }
  void setColor(ViewColor color) { color_ = std::move(color); }
  bool isAnimating() const { return animating_; }
  void startAnimating() { animating_ = true; }
  void stopAnimating() { animating_ = false; }

 private:
  ActivityIndicatorStyle style_;
  ViewColor color_ = ViewColor::primary();
  bool animating_ = false;
};

}  // namespace zorvan::platform
