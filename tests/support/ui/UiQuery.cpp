/*
 * Searches rendered node trees and acts on the matches as a player would. findAll() copies the
 * tree and walks it, storing for each match the path from the root and, for each node on it, the
 * first modifier that applies further in. NodeRef climbs that path to work out fonts, colours and
 * the disabled state. The other finders build on findAll(), and tap() uses the resulting reference
 * to reach a button's action or a gesture.
 */
#include "support/ui/UiQuery.h"

#include <memory>

#include "core/config/ZorvanBundleProtocol.h"
#include "core/container/Container.h"
#include "platform/ui/ScreenInput.h"

namespace zorvan::testing::ui {

using namespace platform::ui;

// path and from must have the same length, and the path's pointers must lead into the tree that
// root owns, since that ownership is what keeps them valid.
NodeRef::NodeRef(std::shared_ptr<const Node> root, std::vector<const Node*> path, std::vector<std::size_t> from,
                 platform::ColorScheme scheme)
    : root_(std::move(root)), path_(std::move(path)), from_(std::move(from)), scheme_(scheme) {
  node_ = path_.empty() ? nullptr : path_.back();
  // All of a node's own modifiers apply to it, so its entry goes back to 0. This matters when
  // parent() or ancestor() cuts the path at a node whose entry was, say, 3 because the path went
  // on into its background.
  if (!from_.empty()) from_.back() = 0;
}

namespace {

// Calls visit(modifier) for each modifier that applies to the node at the end of the path,
// innermost first; stops when visit answers true.
template <class F>
void walkModifiers(const std::vector<const Node*>& path, const std::vector<std::size_t>& from, F&& visit) {
  // Climbs from the node to the root; testing before the decrement keeps the unsigned index from
  // wrapping inside the loop.
  for (std::size_t i = path.size(); i-- > 0;) {
    const auto& mods = path[i]->modifiers;
    // Modifiers before from[i] wrap the node's content but not the decoration the path goes
    // through. For a background at index 2 the entry is 3, so modifiers 0 to 2 are skipped.
    for (std::size_t m = from[i]; m < mods.size(); ++m) {
      if (visit(mods[m])) return;
    }
  }
}

void collectTexts(const Node& node, std::string& out) {
  if (auto* t = std::get_if<TextContent>(&node.content)) {
    if (!out.empty()) out += " ";
    out += t->text;
  }
  // Follows children only, so texts in backgrounds and overlays are left out here, although
  // findAll() visits them.
  for (const auto& child : node.children) collectTexts(child, out);
}

}  // namespace

std::string NodeRef::text() const {
  std::string out;
  if (node_) collectTexts(*node_, out);
  return out;
}

Font NodeRef::font() const {
  std::optional<Font> font;
  bool bold = false;
  walkModifiers(path_, from_, [&](const Modifier& m) {
    // The walk goes outwards, so the first font met is the nearest and later ones are ignored. The
    // visitor never stops the walk, because a Bold further out than that font still counts.
    if (auto* f = std::get_if<FontModifier>(&m); f && !font) font = f->font;
    if (std::holds_alternative<Bold>(m)) bold = true;
    return false;
  });
  Font result = font.value_or(Font::body());
  if (bold) result.bold = true;
  return result;
}

std::optional<platform::Color> NodeRef::foregroundColor() const {
  std::optional<platform::Color> color;
  walkModifiers(path_, from_, [&](const Modifier& m) {
    if (auto* c = std::get_if<ForegroundColor>(&m)) {
      // Resolved for the scheme given at search time, so a later change of appearance does not
      // alter the answer. Returning true stops at the nearest colour.
      color = c->color.resolve(scheme_);
      return true;
    }
    return false;
  });
  return color;
}

std::optional<platform::Color> NodeRef::backgroundColor() const {
  // Reads the node's own modifiers without climbing, so the reference must not be empty.
  // Backgrounds that are not a plain colour are passed over.
  for (const auto& m : node_->modifiers) {
    auto* background = std::get_if<Background>(&m);
    if (!background || !background->content) continue;
    if (auto* c = std::get_if<ColorContent>(&background->content->content)) return c->color.resolve(scheme_);
  }
  return std::nullopt;
}

bool NodeRef::isDisabled() const {
  bool disabled = false;
  walkModifiers(path_, from_, [&](const Modifier& m) {
    // One true is enough: a Disabled(false) closer to the node does not cancel a Disabled(true)
    // around it.
    if (auto* d = std::get_if<Disabled>(&m); d && d->disabled) disabled = true;
    return disabled;
  });
  return disabled;
}

NodeRef NodeRef::button() const {
  if (node_ && node_->is<ButtonContent>()) return *this;
  return ancestor<ButtonContent>();
}

NodeRef NodeRef::parent() const {
  // The root and an empty reference have no parent. For a node inside a background or overlay, the
  // parent is the node that carries the decoration.
  if (path_.size() < 2) return {};
  return NodeRef(root_, std::vector<const Node*>(path_.begin(), path_.end() - 1),
                 std::vector<std::size_t>(from_.begin(), from_.end() - 1), scheme_);
}

std::vector<std::string> NodeRef::modifierNames() const {
  // Indexed by the variant's index, so the names must stand in the order of Modifier's
  // alternatives. The assertion below notices a differing count, but not two names swapped.
  static const char* names[] = {"padding",
                                "frame",
                                "flexibleFrame",
                                "fixedSize",
                                "font",
                                "bold",
                                "foregroundColor",
                                "tint",
                                "background",
                                "overlay",
                                "clipShape",
                                "shadow",
                                "lineLimit",
                                "multilineTextAlignment",
                                "ignoresSafeArea",
                                "onTapGesture",
                                "onAppear",
                                "onReceive",
                                "disabled",
                                "buttonStyle",
                                "resizable",
                                "aspectRatio",
                                "renderingMode",
                                "progressViewStyle",
                                "opacity",
                                "offset",
                                "id",
                                "onDisappear"};
  static_assert(std::size(names) == std::variant_size_v<Modifier>);
  std::vector<std::string> out;
  for (const auto& m : node_->modifiers) out.emplace_back(names[m.index()]);
  return out;
}

std::vector<NodeRef> findAll(const Node& root, const Predicate& predicate, platform::ColorScheme scheme) {
  // One copy serves all the references of a search. The walk must run over this copy and not over
  // the argument, or the stored pointers would dangle once the screen renders again.
  auto shared = std::make_shared<const Node>(root);
  std::vector<NodeRef> found;
  std::vector<const Node*> path;
  std::vector<std::size_t> from;
  std::function<void(const Node&)> visit = [&](const Node& node) {
    path.push_back(&node);
    from.push_back(0);
    // The reference gets its own copies of path and from, which keep changing as the walk goes on.
    if (predicate(node)) found.emplace_back(shared, path, from, scheme);
    for (const auto& child : node.children) visit(child);
    // Decorations come after the children, so findFirst() prefers a text in the content to the
    // same text in that node's overlay.
    for (std::size_t i = 0; i < node.modifiers.size(); ++i) {
      const Node* extra = nullptr;
      if (auto* b = std::get_if<Background>(&node.modifiers[i])) extra = b->content.get();
      if (auto* o = std::get_if<Overlay>(&node.modifiers[i])) extra = o->content.get();
      if (!extra) continue;
      // While the walk is inside the decoration, only the modifiers after it apply: for an overlay
      // at index 1 the entry is 2. It returns to 0 afterwards.
      from.back() = i + 1;
      visit(*extra);
      from.back() = 0;
    }
    path.pop_back();
    from.pop_back();
  };
  visit(*shared);
  return found;
}

NodeRef findFirst(const Node& root, const Predicate& predicate, platform::ColorScheme scheme) {
  auto all = findAll(root, predicate, scheme);
  // A miss gives an empty reference, which tests as false; check it before calling node().
  return all.empty() ? NodeRef{} : all.front();
}

NodeRef find(const Node& root, const std::string& text, platform::ColorScheme scheme) {
  return findFirst(
      root, [&](const Node& n) { return n.is<TextContent>() && n.as<TextContent>().text == text; }, scheme);
}

NodeRef find(platform::HostingController& screen, const std::string& text) {
  return find(screen.rootNode(), text, screen.environment().colorScheme);
}

NodeRef findByKey(platform::HostingController& screen, const std::string& key) {
  // The key itself stays in place when there is no shared container or no bundle registered in it.
  std::string localized = key;
  if (auto container = Container::shared()) {
    if (auto bundle = container->resolveOptional<ZorvanBundleProtocol>()) localized = bundle->string(key);
  }
  return findFirst(
      screen.rootNode(),
      [&](const Node& n) {
        auto* t = std::get_if<TextContent>(&n.content);
        return t && (t->text == localized || t->key == key);
      },
      screen.environment().colorScheme);
}

std::vector<std::string> texts(platform::HostingController& screen) {
  std::vector<std::string> out;
  // The search runs with the default light scheme, which is enough because only the texts are
  // read.
  for (const auto& ref : findAll(screen.rootNode(), [](const Node& n) { return n.is<TextContent>(); })) {
    out.push_back(ref.node().as<TextContent>().text);
  }
  return out;
}

bool tap(const NodeRef& ref) {
  // A missing node and a disabled one give the same answer, so a false alone does not tell them
  // apart.
  if (!ref || ref.isDisabled()) return false;
  // The nearest button takes the tap even when its action is empty, and gestures are then not
  // tried.
  if (auto b = ref.button()) {
    const auto& action = b.node().as<ButtonContent>().action;
    if (action) action();
    return true;
  }
  // Climbs outwards, so the innermost gesture with an action wins. After it runs, ref still shows
  // the old tree; search again to see the new state.
  for (auto at = ref; at; at = at.parent()) {
    if (auto gesture = at.modifier<OnTapGesture>(); gesture && gesture->action) {
      gesture->action();
      return true;
    }
  }
  return false;
}

bool tap(platform::HostingController& screen, const std::string& text) { return tap(find(screen, text)); }

bool typeText(platform::HostingController& screen, const std::string& text) {
  return platform::ui::typeInto(screen.rootNode(), text);
}

std::optional<platform::NavigationActionPolicy> navigate(platform::HostingController& screen,
                                                         platform::NavigationType type,
                                                         std::optional<std::string> url) {
  auto web = findWidget<platform::WebView>(screen);
  if (!web) return std::nullopt;
  platform::NavigationAction action{type, std::nullopt};
  // Without an address the action carries no request at all, which lets a test check the screen's
  // decision for that case.
  if (url) action.request = platform::UrlRequest{*url};
  return web->navigate(action);
}

}  // namespace zorvan::testing::ui
