#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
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
// appearance, the window size); a change read only by a sub-view renders that sub-view alone.
// Nodes are identified by their place in the tree and their `.id(...)`: a sub-view and a wrapped
// widget are kept while their identity stays. It holds the nodes' subject subscriptions and runs
// appear and disappear handlers while it is presented. Main thread only.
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
  // The handlers of one shown node: the disappear action runs when the node leaves.
  struct Appearance {
    std::function<void()> onDisappear;
  };
  // What renders on its own: the root view, each sub-view, each geometry reader's content. Its
  // tree is kept between renders; the nodes of the scopes inside it have no children there.
  struct Scope {
    std::shared_ptr<ui::View> view;  // none: a geometry reader's content
    std::type_index type = typeid(void);
    std::function<ui::Node(const ui::GeometryProxy&)> geometry;
    std::optional<ui::GeometryProxy> builtFor;
    std::shared_ptr<const ui::ButtonStyle> style;  // the button style around it
    ui::Node tree;
    std::vector<Cancellable> observed;
    bool dirty = true;
    std::uint64_t changes = 0;
  };
  struct Pass;

  void render();
  void renderSafely();
  void setNeedsRender(const std::string* scope);
  // Something a render read changed: renders that scope again on the main queue.
  static void changed(const std::weak_ptr<ViewController>& weak, std::optional<std::string> scope);
  ui::Node assemble(const std::string& key, Pass& pass);
  void fill(ui::Node& node, Pass& pass);
  void renderScope(const std::string& key, Scope& scope, Pass& pass);
  void resetScope(const std::string& key, Scope& scope);
  void expand(ui::Node& node, const std::string& path, std::shared_ptr<const ui::ButtonStyle> style, Pass& pass);
  void expandChildren(ui::Node& node, const std::string& path, const std::shared_ptr<const ui::ButtonStyle>& style,
                      Pass& pass);
  void collect(const ui::Node& node, const std::string& path, Pass& pass);
  void runDisappearHandlers();

  std::shared_ptr<ui::View> rootView_;
  ui::Node root_;
  bool rendered_ = false;
  bool dirty_ = true;
  bool scheduled_ = false;
  bool visible_ = false;
  std::uint64_t generation_ = 0;
  std::uint64_t renderCount_ = 0;
  std::optional<ui::Environment> lastEnvironment_;
  Cancellable traits_;
  std::map<std::string, Scope> scopes_;
  std::map<std::string, WidgetSlot> widgets_;
  std::map<std::string, ReceiveSlot> receives_;
  std::map<std::string, Appearance> appeared_;
};

}  // namespace zorvan::platform
