#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/observation/Cancellable.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WidgetRepresentable.h"

namespace zorvan::platform {

// Shows a declarative view. It renders the view's tree on demand and again on the main queue's
// next turn after anything the last render read changes (a published property, a state, the
// appearance, the window size). It keeps each wrapped widget alive while its node stays at its
// place, holds the nodes' subject subscriptions, and runs appear handlers once it is presented.
// Main thread only.
class HostingController : public ViewController {
 public:
  static std::shared_ptr<HostingController> make(std::shared_ptr<ui::View> rootView);

  const std::shared_ptr<ui::View>& rootView() const { return rootView_; }
  template <class V>
  std::shared_ptr<V> rootViewAs() const {
    return std::dynamic_pointer_cast<V>(rootView_);
  }

  // The rendered tree; renders first when it never did or something it read changed.
  const ui::Node& rootNode();
  void renderNow();
  bool needsRender() const { return dirty_; }
  std::uint64_t renderCount() const { return renderCount_; }
  bool isVisible() const { return visible_; }

  ui::Environment environment() const;

  // How texts given as keys of the application are looked up; none: the running application's
  // main bundle.
  static void setApplicationStringLookup(std::function<std::string(const std::string&)> lookup);

 protected:
  explicit HostingController(std::shared_ptr<ui::View> rootView);
  void viewWillAppear() override;
  void viewDidDisappear() override;

 private:
  struct WidgetSlot {
    ui::WidgetRepresentable::Instance instance;
    std::type_index type = typeid(void);
  };
  struct ReceiveSlot {
    std::shared_ptr<std::shared_ptr<const ui::ReceiveHook>> latest;
    Cancellable subscription;
  };
  struct Pass;

  void render();
  void setNeedsRender();
  // Something the last render read changed: renders again on the main queue.
  static void changed(const std::weak_ptr<ViewController>& weak);
  void expand(ui::Node& node, const std::string& path, std::shared_ptr<const ui::ButtonStyle> style, Pass& pass);
  void expandChildren(ui::Node& node, const std::string& path, const std::shared_ptr<const ui::ButtonStyle>& style,
                      Pass& pass);

  std::shared_ptr<ui::View> rootView_;
  ui::Node root_;
  bool rendered_ = false;
  bool dirty_ = true;
  bool scheduled_ = false;
  bool visible_ = false;
  std::uint64_t generation_ = 0;
  std::uint64_t renderCount_ = 0;
  std::vector<Cancellable> observed_;
  Cancellable traits_;
  std::map<std::string, WidgetSlot> widgets_;
  std::map<std::string, ReceiveSlot> receives_;
  std::set<std::string> appeared_;
};

}  // namespace zorvan::platform
