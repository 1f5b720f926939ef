#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/graphics/ViewColor.h"
#include "platform/ui/widgets/TextInputView.h"
#include "platform/ui/HostingController.h"
#include "platform/ui/Node.h"
#include "platform/ui/WidgetRepresentable.h"
#include "platform/web/WebView.h"

namespace zorvan::testing::ui {

using platform::ui::Node;

// A node of a rendered tree with the way to it, so that inherited values (font, colours,
// disabled state, button style) can be read the way the platform resolves them. It keeps its
// own copy of the tree: later renders do not move it.
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(std::shared_ptr<const Node> root, std::vector<const Node*> path, std::vector<std::size_t> from,
          platform::ColorScheme scheme);

  explicit operator bool() const { return node_ != nullptr; }
  const Node& node() const { return *node_; }
  const Node* operator->() const { return node_; }

  // A text node's text; otherwise the texts inside, joined by spaces.
  std::string text() const;
  // The font the text shows with: its own or the nearest outer one, with the bold trait.
  platform::ui::Font font() const;
  // The foreground colour in effect (none: the platform's primary colour).
  std::optional<platform::Color> foregroundColor() const;
  // The colour of the node's own first colour background.
  std::optional<platform::Color> backgroundColor() const;
  // Whether the node or something around it is disabled.
  bool isDisabled() const;
  // The node itself when it is a button, else the nearest button around it.
  NodeRef button() const;
  // The nearest enclosing node of the given content kind.
  template <class C>
  NodeRef ancestor() const;
  NodeRef parent() const;

  // The node's own modifiers of one kind, innermost first.
  template <class M>
  std::vector<M> modifiers() const {
    std::vector<M> out;
    for (const auto& m : node_->modifiers) {
      if (auto* found = std::get_if<M>(&m)) out.push_back(*found);
    }
    return out;
  }
  template <class M>
  std::optional<M> modifier() const {
    auto all = modifiers<M>();
    if (all.empty()) return std::nullopt;
    return all.front();
  }
  // Where the layout pass put the whole node (with every modifier), in window points.
  platform::Rect frame() const { return frameAt(node_->modifiers.size()); }
  // Where it put the node's content, inside all its modifiers.
  platform::Rect contentFrame() const { return frameAt(0); }
  // The node as its first modifier of one kind resolved it (its flexible frame, its background).
  template <class M>
  platform::Rect frameOf() const {
    for (std::size_t i = 0; i < node_->modifiers.size(); ++i) {
      if (std::holds_alternative<M>(node_->modifiers[i])) return frameAt(i + 1);
    }
    return {};
  }
  // The content of the node's first background or overlay.
  template <class M>
  NodeRef decoration() const {
    for (std::size_t i = 0; i < node_->modifiers.size(); ++i) {
      if (auto* m = std::get_if<M>(&node_->modifiers[i]); m && m->content) {
        auto path = path_;
        auto from = from_;
        from.back() = i + 1;
        path.push_back(m->content.get());
        from.push_back(0);
        return NodeRef(root_, std::move(path), std::move(from), scheme_);
      }
    }
    return {};
  }

  // The kinds of the node's modifiers in order ("padding", "frame", ...).
  std::vector<std::string> modifierNames() const;

  // The platform object a widget node made.
  template <class T>
  std::shared_ptr<T> widget() const {
    auto* content = std::get_if<platform::ui::WidgetContent>(&node_->content);
    if (!content || !content->representable || content->representable->objectType() != typeid(T)) return nullptr;
    return std::static_pointer_cast<T>(content->instance);
  }

  platform::ColorScheme colorScheme() const { return scheme_; }
  const std::vector<const Node*>& path() const { return path_; }

 private:
  platform::Rect frameAt(std::size_t layer) const {
    return layer < node_->frames.size() ? node_->frames[layer] : platform::Rect{};
  }

  std::shared_ptr<const Node> root_;
  std::vector<const Node*> path_;   // root .. node
  std::vector<std::size_t> from_;   // per path entry: the first modifier that applies below it
  const Node* node_ = nullptr;
  platform::ColorScheme scheme_ = platform::ColorScheme::light;
};

using Predicate = std::function<bool(const Node&)>;

// Every matching node, in tree order (backgrounds and overlays included).
std::vector<NodeRef> findAll(const Node& root, const Predicate& predicate,
                             platform::ColorScheme scheme = platform::ColorScheme::light);
NodeRef findFirst(const Node& root, const Predicate& predicate,
                  platform::ColorScheme scheme = platform::ColorScheme::light);

// A text node showing exactly this text.
NodeRef find(const Node& root, const std::string& text, platform::ColorScheme scheme = platform::ColorScheme::light);
NodeRef find(platform::HostingController& screen, const std::string& text);
// A text showing the resource bundle's text of a key (or the key itself without one), or a text
// made from that key of the application.
NodeRef findByKey(platform::HostingController& screen, const std::string& key);
// The first node of a content kind.
template <class C>
NodeRef findKind(platform::HostingController& screen) {
  return findFirst(screen.rootNode(), [](const Node& n) { return n.is<C>(); }, screen.environment().colorScheme);
}
// The platform object of the first widget of that type.
template <class T>
std::shared_ptr<T> findWidget(platform::HostingController& screen) {
  auto ref = findFirst(
      screen.rootNode(),
      [](const Node& n) {
        auto* w = std::get_if<platform::ui::WidgetContent>(&n.content);
        return w && w->representable && w->representable->objectType() == typeid(T);
      },
      screen.environment().colorScheme);
  return ref ? ref.template widget<T>() : nullptr;
}
// Every text shown, in tree order.
std::vector<std::string> texts(platform::HostingController& screen);

// Taps the button that holds the node (or the node's tap gesture); answers whether anything ran.
// A disabled button ignores the tap.
bool tap(const NodeRef& ref);
bool tap(platform::HostingController& screen, const std::string& text);

// Types into the screen's first text input one character at a time, as a player would (each
// character is an edit its model hears of); answers false when the screen has no text input.
bool typeText(platform::HostingController& screen, const std::string& text);
// Starts a navigation in the screen's web view, as the page or the player would; answers the
// widget's decision, or none when the screen has no web view.
std::optional<platform::NavigationActionPolicy> navigate(platform::HostingController& screen,
                                                         platform::NavigationType type,
                                                         std::optional<std::string> url);

template <class C>
NodeRef NodeRef::ancestor() const {
  for (std::size_t i = path_.size(); i-- > 1;) {
    if (path_[i - 1]->is<C>()) {
      return NodeRef(root_, std::vector<const Node*>(path_.begin(), path_.begin() + static_cast<long>(i)),
                     std::vector<std::size_t>(from_.begin(), from_.begin() + static_cast<long>(i)), scheme_);
    }
  }
  return {};
}

}  // namespace zorvan::testing::ui
