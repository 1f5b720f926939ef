/*
 * Delivers taps and typed text to a tree that has been rendered and laid out. A tap builds a fresh
 * Targets list from the node frames, picks one target by point or by identifier, and run() calls
 * its action unless it is disabled. Typing skips that list and searches the tree for the first
 * text input widget. Each entry point answers false when nothing took the input.
 */
#include "platform/ui/ScreenInput.h"

#include <functional>
#include <vector>

#include "platform/ui/WidgetRepresentable.h"
#include "platform/ui/widgets/TextInputView.h"

namespace zorvan::platform::ui {

namespace {

// What a tap can reach: a button's label, or a node with a tap gesture.
struct Target {
  Rect area;
  std::function<void()> action;
  bool disabled = false;
};

// The right and bottom edges are excluded, so a point on the border between two touching areas
// belongs to one of them.
bool contains(const Rect& r, double x, double y) { return x >= r.x && x < r.maxX() && y >= r.y && y < r.maxY(); }

// Walks the tree in drawing order (later is on top), with the targets that hold each node.
class Targets {
 public:
  explicit Targets(const Node& root) { visit(root, false); }

  // Every target in drawing order.
  const std::vector<Target>& all() const { return all_; }
  // The innermost target holding the first node with this identifier, if any.
  const Target* holding(const std::string& identifier) const {
    // The first match in visiting order decides: if it lies in no target the answer is null, even
    // when a later node has the same identifier.
    for (const auto& [id, index] : identified_) {
      if (id == identifier) return index < all_.size() ? &all_[index] : nullptr;
    }
    return nullptr;
  }

 private:
  void visit(const Node& node, bool disabled) {
    // Layout gives one frame for the content plus one per modifier; with any other count the
    // indices below would be wrong, so the subtree is skipped.
    if (node.is<EmptyContent>() || node.frames.size() != node.modifiers.size() + 1) return;
    const std::size_t held = holders_.size();
    // Goes from the outermost modifier in, so Disabled affects only what it wraps. With
    // {OnTapGesture, Disabled} the gesture is pushed disabled with frames[1]; with {Disabled,
    // OnTapGesture} it is pushed enabled with frames[2], and only the content is disabled.
    for (std::size_t i = node.modifiers.size(); i-- > 0;) {
      const auto& m = node.modifiers[i];
      if (auto* d = std::get_if<Disabled>(&m); d && d->disabled) disabled = true;
      if (auto* gesture = std::get_if<OnTapGesture>(&m); gesture && gesture->action) {
        push(Target{node.frames[i + 1], gesture->action, disabled});
      }
    }
    // Pushed before the identifier is recorded, so a button's own id finds the button; gestures
    // inside its label come later and win a tap.
    if (auto* button = std::get_if<ButtonContent>(&node.content)) push(Target{node.frames[0], button->action, disabled});
    if (auto id = identifierOf(node); !id.empty()) {
      identified_.emplace_back(id, holders_.size() > 0 ? holders_.back() : static_cast<std::size_t>(-1));
    }
    for (const auto& m : node.modifiers) {
      if (auto* b = std::get_if<Background>(&m); b && b->content) visit(*b->content, disabled);
    }
    for (const auto& child : node.children) visit(child, disabled);
    for (const auto& m : node.modifiers) {
      if (auto* o = std::get_if<Overlay>(&m); o && o->content) visit(*o->content, disabled);
    }
    // Drops this node's targets from the enclosing ones, so its siblings are not held by them;
    // all_ keeps them.
    holders_.resize(held);
  }

  void push(Target target) {
    holders_.push_back(all_.size());
    all_.push_back(std::move(target));
  }

  std::vector<Target> all_;
  std::vector<std::size_t> holders_;  // the targets around the node being visited
  std::vector<std::pair<std::string, std::size_t>> identified_;
};

bool run(const Target* target) {
  if (!target || target->disabled) return false;
  auto action = target->action;  // the action may change what the tree holds
  if (action) action();
  return true;
}

TextInputView* firstTextInput(const Node& node) {
  // The instance is a shared_ptr<void>, so the cast below is valid only when the type matches
  // exactly; it is null until rendering makes the widget.
  if (auto* widget = std::get_if<WidgetContent>(&node.content);
      widget && widget->representable && widget->instance && widget->representable->objectType() == typeid(TextInputView)) {
    return static_cast<TextInputView*>(widget->instance.get());
  }
  for (const auto& child : node.children) {
    if (auto* found = firstTextInput(child)) return found;
  }
  for (const auto& m : node.modifiers) {
    const Node* decoration = nullptr;
    if (auto* b = std::get_if<Background>(&m)) decoration = b->content.get();
    if (auto* o = std::get_if<Overlay>(&m)) decoration = o->content.get();
    if (auto* found = decoration ? firstTextInput(*decoration) : nullptr) return found;
  }
  return nullptr;
}

}  // namespace

std::string identifierOf(const Node& node) {
  for (const auto& m : node.modifiers) {
    if (auto* identity = std::get_if<Identity>(&m)) return identity->id;
  }
  if (auto* text = std::get_if<TextContent>(&node.content)) return text->key;
  return {};
}

bool tapAt(const Node& root, double x, double y) {
  const Targets targets(root);
  const auto& all = targets.all();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    // The topmost target under the point settles the tap: if it is disabled, nothing beneath it is
    // tried.
    if (contains(it->area, x, y)) return run(&*it);
  }
  return false;
}

bool tapIdentifier(const Node& root, const std::string& identifier) {
  if (identifier.empty()) return false;
  // The temporary Targets lives until this full expression ends, so the pointer from holding()
  // stays valid throughout run().
  return run(Targets(root).holding(identifier));
}

bool typeInto(const Node& root, const std::string& text) {
  auto* input = firstTextInput(root);
  if (!input) return false;
  // Types one UTF-8 code point per call by taking in the continuation bytes (10xxxxxx): "aé" is 61
  // C3 A9, so it arrives as "a", then "é".
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
    input->typeText(text.substr(i, length));
    i += length;
  }
  return true;
}

}  // namespace zorvan::platform::ui
