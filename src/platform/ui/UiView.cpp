/*
 * Keeps the view tree and the layout constraints stored on its views. A parent owns its subviews
 * while a child points back weakly, so adding and removing must change both sides together. Walks
 * up the tree find the window and decide whether touches arrive. The linking calls need the view
 * to be owned by a shared_ptr.
 */
#include "platform/ui/UiView.h"

#include <algorithm>
#include <cstdio>

namespace zorvan::platform {

UiView::UiView(std::string kind) : kind_(std::move(kind)) {}

void UiView::addSubview(const std::shared_ptr<UiView>& view) {
  if (!view || view.get() == this) return;
  if (view->superview().get() == this) {
    // Already here: bring it to the top.
    std::erase(subviews_, view);
    subviews_.push_back(view);
    return;
  }
  // Must come before the new link is set, because it resets superview_ and takes the view out of
  // its old parent's list.
  view->removeFromSuperview();
  view->superview_ = weak_from_this();
  subviews_.push_back(view);
}

void UiView::removeFromSuperview() {
  auto parent = superview_.lock();
  if (!parent) return;
  // Keeps this view alive while the parent, perhaps its last owner, lets go of it.
  auto self = shared_from_this();
  std::erase(parent->subviews_, self);
  superview_.reset();
  std::erase_if(constraints_, [this](const LayoutConstraint& c) {
    auto other = c.second.lock();
    // Constraints with no living second view are kept, as are those to this view or its
    // descendants.
    return other && !isInside(other.get());
  });
}

bool UiView::isInside(const UiView* view) const {
  if (view == this) return true;
  return std::any_of(subviews_.begin(), subviews_.end(), [view](const auto& s) { return s->isInside(view); });
}

Window* UiView::window() {
  for (UiView* v = this; v != nullptr; v = v->superview().get()) {
    if (auto* w = v->asWindow()) return w;
  }
  return nullptr;
}

void UiView::activate(const std::vector<LayoutConstraint>& constraints) {
  for (const auto& c : constraints) {
    auto first = c.first.lock();
    if (!first) continue;
    // The same constraint twice is one constraint.
    const bool known =
        std::any_of(first->constraints_.begin(), first->constraints_.end(), [&](const LayoutConstraint& k) {
          return k.firstAnchor == c.firstAnchor && k.secondAnchor == c.secondAnchor && k.constant == c.constant &&
                 k.second.lock() == c.second.lock();
        });
    if (!known) first->constraints_.push_back(c);
  }
}

std::string UiView::description() const {
  char text[64];
  std::snprintf(text, sizeof text, "<%s: %p>", kind_.c_str(), static_cast<const void*>(this));
  return text;
}

bool UiView::receivesTouches() const {
  for (const UiView* v = this; v != nullptr; v = v->superview().get()) {
    if (!v->userInteractionEnabled_) return false;
  }
  return true;
}

}  // namespace zorvan::platform
