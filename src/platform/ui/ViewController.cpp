/*
 * Runs the chain of presented controllers, where each owns the one above it and points back weakly
 * to the one below. Presenting links the two first and then reports the appearance; dismissing
 * marks the controllers first and unlinks them later. When animated, the last step is posted to
 * the main run loop, so the chain can change in between and finishDismissal checks the links
 * again.
 */
#include "platform/ui/ViewController.h"

#include <cstdio>
#include <utility>

#include "platform/log/LogSink.h"
#include "platform/runtime/RunLoop.h"

namespace zorvan::platform {

ViewController::ViewController(std::string kind) : kind_(std::move(kind)) {}

const std::shared_ptr<UiView>& ViewController::view() {
  if (!view_) view_ = std::make_shared<UiView>();
  return view_;
}

std::string ViewController::description() const {
  char text[96];
  std::snprintf(text, sizeof text, "<%s: %p>", kind_.c_str(), static_cast<const void*>(this));
  return text;
}

void ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion) {
  if (!controller || controller.get() == this) return;
  // The back link stays set until finishDismissal, so a controller still on its way out is refused
  // too.
  if (controller->presentingViewController()) {
    logSink()->write(LogLevel::error, "Application tried to present modally a view controller " +
                                          controller->description() + " that is already being presented.");
    return;
  }
  if (presented_ && !presented_->isBeingDismissed()) {
    logSink()->write(LogLevel::error, "Attempt to present " + controller->description() + " on " + description() +
                                          " which is already presenting " + presented_->description());
    return;
  }
  // A controller still being dismissed finishes leaving on its own; the new one takes its place.
  presented_ = controller;
  // Both links are in place before viewWillAppear, so an override already sees the controller in
  // the chain.
  controller->presenting_ = weak_from_this();
  controller->beingDismissed_ = false;
  controller->viewWillAppear();
  // Holds the controller strongly, so it lives until the posted step has run.
  auto finish = [controller, completion = std::move(completion)] {
    controller->beingPresented_ = false;
    controller->viewDidAppear();
    if (completion) completion();
  };
  if (animated) {
    controller->beingPresented_ = true;
    RunLoop::main().post(std::move(finish));
  } else {
    finish();
  }
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
  if (presented_) {
    dismissPresented(animated, std::move(completion));
    return;
  }
  // With nothing presented, the presenter is asked to drop this controller. Without a presenter
  // nothing happens and the completion isn't run.
  if (auto presenter = presentingViewController()) presenter->dismissPresented(animated, std::move(completion));
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion) {
  auto dismissed = presented_;
  // A second dismissal during a pending one is ignored, along with its completion.
  if (!dismissed || dismissed->isBeingDismissed()) return;
  dismissed->markBeingDismissed(true);
  auto presenter = shared_from_this();
  if (animated) {
    RunLoop::main().post([presenter, dismissed, completion = std::move(completion)] {
      finishDismissal(presenter, dismissed, completion);
    });
  } else {
    finishDismissal(presenter, dismissed, completion);
  }
}

void ViewController::finishDismissal(const std::shared_ptr<ViewController>& presenter,
                                     const std::shared_ptr<ViewController>& dismissed,
                                     const std::function<void()>& completion) {
  // The presenter may present a newer controller by now; only the dismissed one leaves.
  if (presenter->presented_ == dismissed) presenter->presented_.reset();
  if (dismissed->presenting_.lock() == presenter) dismissed->presenting_.reset();
  // This walk and the flag reset after it follow the presented_ links, so both must run before the
  // links are cut. If A presents B and B presents C, dismissing B reports to B, then C.
  for (auto c = dismissed; c; c = c->presented_) c->viewDidDisappear();
  dismissed->markBeingDismissed(false);
  // The controllers above it left with it: none of them presents or is presented any more.
  for (auto c = dismissed; c->presented_;) {
    // Moves ownership into the local, so the controller outlives the link that held it.
    auto above = std::exchange(c->presented_, nullptr);
    above->presenting_.reset();
    c = above;
  }
  // Runs last, so the completion finds the chain already unlinked and can present again.
  if (completion) completion();
}

void ViewController::markBeingDismissed(bool value) {
  for (auto* c = this; c != nullptr; c = c->presented_.get()) c->beingDismissed_ = value;
}

}  // namespace zorvan::platform
