/*
 * Renders a view tree into nodes and keeps it current as models change. Each view or geometry
 * reader has a scope, stored under its path in the tree, with its last expanded tree and the
 * models it read. A change marks its scope dirty and queues one render on the main loop; the
 * render rebuilds dirty scopes, joins copies of the kept trees, lays them out and then matches
 * widgets, subscriptions and appear handlers with the previous render by path. expand and collect
 * must therefore compute the same path for the same node.
 */
#include "platform/ui/HostingController.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <set>

#include "platform/application/Application.h"
#include "platform/log/LogSink.h"
#include "platform/observation/ObservableObject.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/ApplicationScenes.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/Layout.h"

namespace zorvan::platform {

namespace {

// Guards the lookup below, which is replaced by setApplicationStringLookup and copied by
// environment().
std::mutex lookupMutex;
std::function<std::string(const std::string&)>& applicationLookup() {
  static auto* lookup = new std::function<std::string(const std::string&)>();
  return *lookup;
}

// Indexed by the variant's active alternative, so the tags must stand in the order of ui::Content.
// The assertion checks their number, not their order.
const char* kindTag(const ui::Node& node) {
  static constexpr const char* tags[] = {"empty", "stack",    "text",     "image",  "button", "spacer", "shape",
                                         "color", "scroll",   "geometry", "progress", "widget", "view"};
  static_assert(std::size(tags) == std::variant_size_v<ui::Content>);
  return tags[node.content.index()];
}

// A node's identity: its place among its siblings, or its id when it has one, and its kind.
std::string childPath(const std::string& parent, const ui::Node& child, std::size_t index) {
  // The third child, a text, under "/0:stack" gets "/0:stack/2:text"; with the id "a" it gets
  // "/0:stack/#a:text" and keeps its state when it moves among its siblings. If several ids are
  // given, the last one counts.
  std::string key = std::to_string(index);
  for (const auto& m : child.modifiers) {
    if (auto* identity = std::get_if<ui::Identity>(&m)) key = "#" + identity->id;
  }
  return parent + "/" + key + ":" + kindTag(child);
}

// For example "/0:text@1:background". The "@" keeps decorations apart from children, whose paths
// go on with "/".
std::string decorationPath(const std::string& path, std::size_t modifier, const char* kind) {
  return path + "@" + std::to_string(modifier) + ":" + kind;
}

// The string lookup is left out because functions cannot be compared, so a new lookup alone does
// not mark scopes dirty.
bool sameEnvironment(const ui::Environment& a, const ui::Environment& b) {
  return a.colorScheme == b.colorScheme && a.containerSize == b.containerSize && a.safeAreaInsets == b.safeAreaInsets;
}

bool sameProxy(const ui::GeometryProxy& a, const ui::GeometryProxy& b) {
  return a.size == b.size && a.safeAreaInsets == b.safeAreaInsets;
}

// True for what lies below the scope, not for the scope itself: "/0:view/0:text" is within
// "/0:view". "/0:view@1:overlay" is not, since a view's decorations belong to the scope that
// placed it.
bool isWithin(const std::string& key, const std::string& scope) {
  return key.size() > scope.size() && key.compare(0, scope.size(), scope) == 0 && key[scope.size()] == '/';
}

}  // namespace

// What one render gathers. The widgets and the shown nodes replace the controller's own only after
// the tree is built and laid out.
struct HostingController::Pass {
  ui::Environment environment;
  std::set<std::string> visited;
  std::map<std::string, WidgetSlot> widgets;
  std::vector<std::pair<std::string, std::shared_ptr<const ui::ReceiveHook>>> receives;
  std::vector<std::pair<std::string, std::function<void()>>> appears;
  std::map<std::string, Appearance> shown;
};

// A factory because a weak pointer to the controller exists only once a shared pointer owns it.
// The signal holds just the weak one and so does not keep the controller alive.
std::shared_ptr<HostingController> HostingController::make(std::shared_ptr<ui::View> rootView) {
  std::shared_ptr<HostingController> host(new HostingController(std::move(rootView)));
  host->view()->setHostedContent(host);
  std::weak_ptr<ViewController> weak = host;
  host->traits_ = ApplicationScenes::shared().traitsChanged().connect([weak] { changed(weak, std::nullopt); });
  return host;
}

HostingController::HostingController(std::shared_ptr<ui::View> rootView)
    : ViewController("HostingController"), rootView_(std::move(rootView)) {}

void HostingController::setApplicationStringLookup(std::function<std::string(const std::string&)> lookup) {
  std::lock_guard lock(lookupMutex);
  applicationLookup() = std::move(lookup);
}

// Without a key window the defaults of Environment stay: 390 by 844 and its own insets.
ui::Environment HostingController::environment() const {
  ui::Environment env;
  auto& app = ApplicationScenes::shared();
  env.colorScheme = app.colorScheme();
  if (auto window = app.keyWindow()) {
    env.containerSize = window->bounds();
    env.safeAreaInsets = window->safeAreaInsets();
  }
  std::lock_guard lock(lookupMutex);
  env.localizedString = applicationLookup();
  if (!env.localizedString) {
    // The application's main bundle, found only when a text asks for it.
    env.localizedString = [](const std::string& key) {
      auto application = Application::current();
      return application ? application->mainBundle().localizedString(key) : key;
    };
  }
  return env;
}

// Renders on the spot when something changed, without waiting for the queued render. The reference
// is to a member that the next render overwrites.
const ui::Node& HostingController::rootNode() {
  if (!rendered_ || dirty_) renderSafely();
  return root_;
}

void HostingController::changed(const std::weak_ptr<ViewController>& weak, std::optional<std::string> scope) {
  // Heard on any thread; the controller is only touched on the main one. No scope: the
  // appearance or the window changed, which the next render compares for itself.
  auto notify = [weak, scope = std::move(scope)] {
    if (auto self = std::static_pointer_cast<HostingController>(weak.lock())) {
      self->setNeedsRender(scope ? &*scope : nullptr);
    }
  };
  if (isMainThread()) {
    notify();
  } else {
    RunLoop::main().post(std::move(notify));
  }
}

// Many changes in a row lead to one queued render. The counters rise even when one is already
// queued, because a render in progress uses them to notice changes that came after it began.
void HostingController::setNeedsRender(const std::string* scope) {
  if (scope) {
    auto found = scopes_.find(*scope);
    if (found == scopes_.end()) return;  // gone from the tree since
    found->second.dirty = true;
    ++found->second.changes;
  }
  dirty_ = true;
  ++generation_;
  if (scheduled_) return;
  scheduled_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  RunLoop::main().post([weak] {
    auto self = std::static_pointer_cast<HostingController>(weak.lock());
    if (!self) return;
    // Cleared before rendering, so that a change made during the render can queue another one.
    self->scheduled_ = false;
    // rootNode() or renderNow() may have rendered in the meantime; then there is nothing left to
    // do.
    if (self->dirty_) self->renderSafely();
  });
}

void HostingController::renderNow() {
  // The root view is asked again; sub-views whose models did not change keep their trees.
  auto root = scopes_.find("");
  if (root != scopes_.end()) root->second.dirty = true;
  renderSafely();
}

void HostingController::renderSafely() {
  // A faulty view must not take the game down with it: the last good tree stays.
  try {
    render();
  } catch (const std::exception& e) {
    // Once there is a good tree, rootNode() returns it and does not run the failing view again
    // until the next change.
    dirty_ = false;
    logSink()->write(LogLevel::error, std::string("Zorvan error: render failed ") + e.what());
  }
}

void HostingController::render() {
  // Handlers run from here may release the last outside owner of the controller.
  auto keepAlive = shared_from_this();
  // Compared at the end: if a change raised the counter during the render, dirty_ stays true.
  const auto generation = generation_;
  Pass pass;
  pass.environment = environment();
  if (!lastEnvironment_ || !sameEnvironment(*lastEnvironment_, pass.environment)) {
    // Each body may have used the old environment, so no kept tree can be reused.
    for (auto& [key, scope] : scopes_) scope.dirty = true;
  }
  lastEnvironment_ = pass.environment;

  Scope& rootScope = scopes_[""];
  if (rootScope.view != rootView_) {
    // Clears the scopes below the root as well. The root's own entry is not erased, so the
    // reference stays valid.
    resetScope("", rootScope);
    rootScope.view = rootView_;
  }
  ui::Node root = assemble("", pass);
  ui::layoutTree(root, pass.environment.containerSize, pass.environment.safeAreaInsets,
                 [this, &pass](ui::Node& reader, const ui::GeometryProxy& proxy) {
                   reader.children.clear();
                   const auto& key = reader.as<ui::GeometryContent>().scope;
                   auto found = scopes_.find(key);
                   if (found == scopes_.end() || !found->second.geometry) return;
                   // The reader's content is built again only when its space differs from the last
                   // one or its scope is dirty for another reason.
                   if (!found->second.builtFor || !sameProxy(*found->second.builtFor, proxy)) {
                     found->second.builtFor = proxy;
                     found->second.dirty = true;
                   }
                   reader.children.push_back(assemble(key, pass));
                 });
  // A scope not assembled in this pass has left the tree; its view and observations go with it.
  for (auto it = scopes_.begin(); it != scopes_.end();) {
    it = pass.visited.count(it->first) ? std::next(it) : scopes_.erase(it);
  }
  collect(root, childPath("", root, 0), pass);

  // From here on the new tree counts as shown. An exception before this point leaves the previous
  // one in place.
  root_ = std::move(root);
  widgets_ = std::move(pass.widgets);
  rendered_ = true;
  ++renderCount_;
  dirty_ = generation_ != generation;

  // Subject subscriptions: one per node and subject, kept across renders, the action renewed.
  std::map<std::string, ReceiveSlot> receives;
  for (auto& [key, hook] : pass.receives) {
    // For the same subject only the hook in the shared cell is exchanged, so the subscription goes
    // on and calls the newest action.
    auto found = receives_.find(key);
    if (found != receives_.end() && *found->second.latest &&
        (*found->second.latest)->subjectIdentity() == hook->subjectIdentity()) {
      *found->second.latest = hook;
      receives.emplace(key, std::move(found->second));
      receives_.erase(found);
      continue;
    }
    // While hidden, no new subscription is made; the render queued by viewWillAppear makes them.
    if (!visible_) continue;
    ReceiveSlot slot;
    slot.latest = std::make_shared<std::shared_ptr<const ui::ReceiveHook>>(hook);
    // The subscription sees the cell weakly, so once the slot is gone the callback gets null in
    // place of an outdated hook.
    std::weak_ptr<std::shared_ptr<const ui::ReceiveHook>> cell = slot.latest;
    slot.subscription = hook->subscribe([cell]() -> std::shared_ptr<const ui::ReceiveHook> {
      auto c = cell.lock();
      return c ? *c : nullptr;
    });
    receives.emplace(key, std::move(slot));
  }
  // Drops the slots left in the old map: nodes that are gone and nodes whose subject changed.
  receives_ = std::move(receives);

  if (!visible_) return;
  // Nodes that left run their disappear handlers, then nodes that came run their appear ones.
  std::vector<std::function<void()>> toRun;
  for (auto& [key, appearance] : appeared_) {
    if (!pass.shown.count(key) && appearance.onDisappear) toRun.push_back(std::move(appearance.onDisappear));
  }
  for (auto& [key, action] : pass.appears) {
    if (!appeared_.count(key) && action) toRun.push_back(std::move(action));
  }
  // Updated before the handlers run, so a handler that causes another render does not set off the
  // same handlers twice.
  appeared_ = std::move(pass.shown);
  for (auto& action : toRun) action();
}

// Works on a copy because filling and layout change the nodes, while the scope's own tree must
// stay as expand left it for the next render. The key must already have a scope.
ui::Node HostingController::assemble(const std::string& key, Pass& pass) {
  pass.visited.insert(key);
  Scope& scope = scopes_.at(key);
  if (scope.dirty) renderScope(key, scope, pass);
  ui::Node tree = scope.tree;
  fill(tree, pass);
  return tree;
}

void HostingController::fill(ui::Node& node, Pass& pass) {
  if (auto* subview = std::get_if<ui::SubviewContent>(&node.content)) {
    node.children.clear();
    if (scopes_.count(subview->scope)) node.children.push_back(assemble(subview->scope, pass));
  } else if (node.is<ui::GeometryContent>()) {
    node.children.clear();  // built by the layout pass, once the reader's space is known
  }
  // Decorations are shared with the kept tree: copied before anything inside them is filled.
  for (auto& m : node.modifiers) {
    std::shared_ptr<ui::Node>* content = nullptr;
    if (auto* background = std::get_if<ui::Background>(&m)) content = &background->content;
    if (auto* overlay = std::get_if<ui::Overlay>(&m)) content = &overlay->content;
    if (!content || !*content) continue;
    *content = std::make_shared<ui::Node>(**content);
    fill(**content, pass);
  }
  for (auto& child : node.children) fill(child, pass);
}

// Runs the view's body or the reader's builder and records the models read meanwhile, each
// observed once. Tree and observations are gathered in locals and stored at the end, so if the
// body throws, the old ones stay and the scope remains dirty.
void HostingController::renderScope(const std::string& key, Scope& scope, Pass& pass) {
  const auto changes = scope.changes;
  std::vector<Cancellable> observed;
  std::set<const ObservableObject*> seen;
  std::weak_ptr<ViewController> weak = weak_from_this();
  ObservationScope observation([&](const ObservableObject& object) {
    if (!seen.insert(&object).second) return;
    observed.push_back(object.observeWillChange([weak, key] { changed(weak, key); }));
  });
  ui::Node tree;
  if (scope.view) {
    tree = scope.view->body(pass.environment);
  } else if (scope.geometry && scope.builtFor) {
    tree = scope.geometry(*scope.builtFor);
  }
  expand(tree, childPath(key, tree, 0), scope.style, pass);
  scope.tree = std::move(tree);
  scope.observed = std::move(observed);
  // A change reported while the body ran has raised the counter, and the scope stays dirty for the
  // next render.
  scope.dirty = scope.changes != changes;
}

void HostingController::resetScope(const std::string& key, Scope& scope) {
  scope = Scope{};
  // What the replaced view held inside goes with it.
  for (auto it = scopes_.begin(); it != scopes_.end();) {
    it = isWithin(it->first, key) ? scopes_.erase(it) : std::next(it);
  }
}

void HostingController::expandChildren(ui::Node& node, const std::string& path,
                                       const std::shared_ptr<const ui::ButtonStyle>& style, Pass& pass) {
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    expand(node.children[i], childPath(path, node.children[i], i), style, pass);
  }
}

// Makes a fresh tree ready to keep: it passes the button style down, gives readers and sub-views
// their scopes, applies button styles, looks up texts and attaches widgets. The content of readers
// and sub-views is not expanded here but in their own scopes.
void HostingController::expand(ui::Node& node, const std::string& path, std::shared_ptr<const ui::ButtonStyle> style,
                               Pass& pass) {
  // The innermost style given to this node applies to it and to the buttons inside it.
  for (const auto& m : node.modifiers) {
    if (auto* s = std::get_if<ui::ButtonStyleModifier>(&m)) {
      style = s->style;
      break;
    }
  }
  for (std::size_t i = 0; i < node.modifiers.size(); ++i) {
    auto& m = node.modifiers[i];
    if (auto* background = std::get_if<ui::Background>(&m)) {
      if (background->content) {
        // The content is shared by pointer, possibly with nodes the view holds itself, so it is
        // copied before being changed.
        background->content = std::make_shared<ui::Node>(*background->content);
        expand(*background->content, decorationPath(path, i, "background"), style, pass);
      }
    } else if (auto* overlay = std::get_if<ui::Overlay>(&m)) {
      if (overlay->content) {
        overlay->content = std::make_shared<ui::Node>(*overlay->content);
        expand(*overlay->content, decorationPath(path, i, "overlay"), style, pass);
      }
    }
  }

  if (auto* geometry = std::get_if<ui::GeometryContent>(&node.content)) {
    // The content is built when the reader's space is known; a new render brings a new builder.
    node.children.clear();
    Scope& scope = scopes_[path];
    if (scope.view) resetScope(path, scope);
    scope.geometry = geometry->content;
    scope.style = style;
    // Two builders cannot be compared, so the content is always built again, once layout knows the
    // space.
    scope.dirty = true;
    geometry->scope = path;
  } else if (auto* subview = std::get_if<ui::SubviewContent>(&node.content)) {
    node.children.clear();
    Scope& scope = scopes_[path];
    // The view is made once per path and type. When the parent renders again, the kept view goes
    // on with its state and make is not called; another type at the same path starts afresh.
    if (!scope.view || scope.type != subview->type) {
      resetScope(path, scope);
      if (subview->make) scope.view = subview->make();
      scope.type = subview->type;
    }
    // Styles are compared by pointer. A different one marks the scope dirty, since buttons in its
    // kept tree were built with the old style.
    if (scope.style != style) {
      scope.style = style;
      scope.dirty = true;
    }
    subview->view = scope.view;
    subview->scope = scope.view ? path : std::string();
  } else if (auto* button = std::get_if<ui::ButtonContent>(&node.content)) {
    // An empty style name means the button is not styled yet. The first child is the label and is
    // replaced by the style's body; the name set afterwards keeps a second expansion from wrapping
    // it again.
    if (button->styleName.empty() && !node.children.empty()) {
      static const auto automatic = std::make_shared<ui::AutomaticButtonStyle>();
      const auto& used = style ? style : std::static_pointer_cast<const ui::ButtonStyle>(automatic);
      ui::ButtonStyleConfiguration configuration{std::move(node.children.front()), false};
      node.children.clear();
      node.children.push_back(used->makeBody(configuration));
      button->styleName = used->name();
    }
  } else if (auto* text = std::get_if<ui::TextContent>(&node.content)) {
    if (!text->key.empty()) text->text = pass.environment.localize(text->key);
  } else if (auto* widget = std::get_if<ui::WidgetContent>(&node.content)) {
    if (widget->representable) {
      const auto type = widget->representable->objectType();
      auto found = widgets_.find(path);
      WidgetSlot slot;
      // A widget object is reused only at the same path and for the same type; otherwise a new one
      // is made. update runs in both cases, so a new object also gets its current values.
      if (found != widgets_.end() && found->second.instance.object && found->second.type == type) {
        slot = found->second;
      } else {
        slot.instance = widget->representable->make(pass.environment);
        slot.type = type;
      }
      widget->representable->update(slot.instance, pass.environment);
      widget->instance = slot.instance.object;
      widget->coordinator = slot.instance.coordinator;
      // Kept at once, so a second render in the same pass (a reader's content) finds it.
      widgets_[path] = slot;
    }
  }
  expandChildren(node, path, style, pass);
}

// Walks the finished tree, with reader and sub-view content in place, and notes handlers,
// subscriptions and widgets under the paths that expand used.
void HostingController::collect(const ui::Node& node, const std::string& path, Pass& pass) {
  for (std::size_t i = 0; i < node.modifiers.size(); ++i) {
    const auto& m = node.modifiers[i];
    const std::string key = path + "@" + std::to_string(i);
    if (auto* appear = std::get_if<ui::OnAppear>(&m)) {
      pass.appears.emplace_back(key, appear->action);
      // Creates an entry even without a disappear handler; it marks the node as shown, so the next
      // render does not run its appear action again.
      pass.shown[key];
    } else if (auto* disappear = std::get_if<ui::OnDisappear>(&m)) {
      pass.shown[key].onDisappear = disappear->action;
    } else if (auto* receive = std::get_if<ui::OnReceive>(&m)) {
      if (receive->hook) pass.receives.emplace_back(key, receive->hook);
    } else if (auto* background = std::get_if<ui::Background>(&m)) {
      if (background->content) collect(*background->content, decorationPath(path, i, "background"), pass);
    } else if (auto* overlay = std::get_if<ui::Overlay>(&m)) {
      if (overlay->content) collect(*overlay->content, decorationPath(path, i, "overlay"), pass);
    }
  }
  if (auto* widget = std::get_if<ui::WidgetContent>(&node.content); widget && widget->instance) {
    // Slots that are not noted here are dropped when the render replaces widgets_.
    pass.widgets[path] = WidgetSlot{{widget->instance, widget->coordinator}, widget->representable->objectType()};
  }
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    collect(node.children[i], childPath(path, node.children[i], i), pass);
  }
}

void HostingController::runDisappearHandlers() {
  // Taken out before any handler runs, so a handler that comes back here finds nothing to run
  // twice. With the map empty, the appear actions run again when the screen is next shown.
  auto appeared = std::move(appeared_);
  appeared_.clear();
  for (auto& [key, appearance] : appeared) {
    if (appearance.onDisappear) appearance.onDisappear();
  }
}

void HostingController::viewWillAppear() {
  visible_ = true;
  // Marks no scope dirty, so kept trees are reused. Subscriptions and appear actions follow in the
  // queued render, not in this call.
  setNeedsRender(nullptr);
}

void HostingController::viewDidDisappear() {
  // Set first, so a render caused by a disappear handler neither subscribes again nor runs appear
  // actions.
  visible_ = false;
  receives_.clear();
  runDisappearHandlers();
}

}  // namespace zorvan::platform
