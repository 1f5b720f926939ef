#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/ViewColor.h"

namespace zorvan::platform {

class HostingController;
class UiView;
class Window;

enum class LayoutAnchor { top, leading, bottom, trailing, centerX, centerY, width, height };

// "first.anchor = second.anchor + constant".
struct LayoutConstraint {
  std::weak_ptr<UiView> first;
  LayoutAnchor firstAnchor = LayoutAnchor::top;
  std::weak_ptr<UiView> second;
  LayoutAnchor secondAnchor = LayoutAnchor::top;
  double constant = 0;
};

// A rectangle of a window's view tree: the overlays live here, and a hosting controller's content
// hangs on its view. Main thread only.
class UiView : public std::enable_shared_from_this<UiView> {
 public:
  explicit UiView(std::string kind = "UIView");
  virtual ~UiView() = default;
  UiView(const UiView&) = delete;
  UiView& operator=(const UiView&) = delete;

  // Appends the view on top of the others, taking it from its previous superview.
  void addSubview(const std::shared_ptr<UiView>& view);
  // Detaches the view and drops its constraints to views outside it.
  void removeFromSuperview();
  std::shared_ptr<UiView> superview() const { return superview_.lock(); }
  const std::vector<std::shared_ptr<UiView>>& subviews() const { return subviews_; }
  // The window the view is in, if any.
  Window* window();

  const std::optional<ViewColor>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<ViewColor> color) { backgroundColor_ = std::move(color); }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizingMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool value) { translatesAutoresizingMask_ = value; }

  // Adds each constraint to its first view (once: activating it again changes nothing).
  static void activate(const std::vector<LayoutConstraint>& constraints);
  const std::vector<LayoutConstraint>& constraints() const { return constraints_; }

  // The hosting controller whose content this view shows, if any.
  std::shared_ptr<HostingController> hostedContent() const { return hostedContent_.lock(); }
  void setHostedContent(const std::shared_ptr<HostingController>& host) { hostedContent_ = host; }

  const std::string& kind() const { return kind_; }
  std::string description() const;

  // Whether a touch at this view reaches it: it and every superview let touches in.
  bool receivesTouches() const;

 protected:
  virtual Window* asWindow() { return nullptr; }

 private:
  bool isInside(const UiView* view) const;

  std::string kind_;
  std::weak_ptr<UiView> superview_;
  std::vector<std::shared_ptr<UiView>> subviews_;
  std::optional<ViewColor> backgroundColor_;
  bool userInteractionEnabled_ = true;
  bool translatesAutoresizingMask_ = true;
  std::vector<LayoutConstraint> constraints_;
  std::weak_ptr<HostingController> hostedContent_;
};

}  // namespace zorvan::platform
