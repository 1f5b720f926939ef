#include "platform/ui/HostingController.h"

#include <mutex>

#include "platform/application/Application.h"
#include "platform/log/LogSink.h"
#include "platform/observation/ObservableObject.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/ApplicationScenes.h"
#include "platform/ui/ButtonStyle.h"

namespace zorvan::platform {

namespace {

std::mutex lookupMutex;
std::function<std::string(const std::string&)>& applicationLookup() {
  static auto* lookup = new std::function<std::string(const std::string&)>();
  return *lookup;
}

const char* kindTag(const ui::Node& node) {
  static constexpr const char* tags[] = {"empty",  "stack", "text",   "image",    "button",   "spacer",
                                         "shape",  "color", "scroll", "geometry", "progress", "widget"};
  return tags[node.content.index()];
}

std::string childPath(const std::string& parent, const ui::Node& child, std::size_t index) {
  std::string key = std::to_string(index);
  for (const auto& m : child.modifiers) {
    if (auto* identity = std::get_if<ui::Identity>(&m)) key = "#" + identity->id;
  }
  return parent + "/" + key + ":" + kindTag(child);
}

}  // namespace

struct HostingController::Pass {
  ui::Environment environment;
  std::map<std::string, WidgetSlot> widgets;
  std::vector<std::pair<std::string, std::shared_ptr<const ui::ReceiveHook>>> receives;
  std::vector<std::pair<std::string, std::function<void()>>> appears;
};

std::shared_ptr<HostingController> HostingController::make(std::shared_ptr<ui::View> rootView) {
  std::shared_ptr<HostingController> host(new HostingController(std::move(rootView)));
  host->view()->setHostedContent(host);
  std::weak_ptr<ViewController> weak = host;
  host->traits_ = ApplicationScenes::shared().traitsChanged().connect([weak] { changed(weak); });
  return host;
}

HostingController::HostingController(std::shared_ptr<ui::View> rootView)
    : ViewController("HostingController"), rootView_(std::move(rootView)) {}

void HostingController::setApplicationStringLookup(std::function<std::string(const std::string&)> lookup) {
  std::lock_guard lock(lookupMutex);
  applicationLookup() = std::move(lookup);
}

ui::Environment HostingController::environment() const {
  ui::Environment env;
  auto& app = ApplicationScenes::shared();
  env.colorScheme = app.colorScheme();
  if (auto window = app.keyWindow()) env.containerSize = window->bounds();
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

const ui::Node& HostingController::rootNode() {
  if (!rendered_ || dirty_) renderNow();
  return root_;
}

void HostingController::changed(const std::weak_ptr<ViewController>& weak) {
  // Heard on any thread; the controller is only touched on the main one.
  auto notify = [weak] {
    if (auto self = std::static_pointer_cast<HostingController>(weak.lock())) self->setNeedsRender();
  };
  if (isMainThread()) {
    notify();
  } else {
    RunLoop::main().post(std::move(notify));
  }
}

void HostingController::setNeedsRender() {
  dirty_ = true;
  ++generation_;
  if (scheduled_) return;
  scheduled_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  RunLoop::main().post([weak] {
    auto self = std::static_pointer_cast<HostingController>(weak.lock());
    if (!self) return;
    self->scheduled_ = false;
    if (self->dirty_) self->renderNow();
  });
}

void HostingController::renderNow() {
  // A faulty view must not take the game down with it: the last good tree stays.
  try {
    render();
  } catch (const std::exception& e) {
    dirty_ = false;
    logSink()->write(LogLevel::error, std::string("Zorvan error: render failed ") + e.what());
  }
}

void HostingController::render() {
  auto keepAlive = shared_from_this();
  const auto generation = generation_;
  Pass pass;
  pass.environment = environment();

  std::vector<Cancellable> observed;
  std::set<const ObservableObject*> seen;
  std::weak_ptr<ViewController> weak = weak_from_this();
  {
    ObservationScope scope([&](const ObservableObject& object) {
      if (!seen.insert(&object).second) return;
      observed.push_back(object.observeWillChange([weak] { changed(weak); }));
    });
    ui::Node root = rootView_->body(pass.environment);
    expand(root, "", nullptr, pass);
    root_ = std::move(root);
  }
  observed_ = std::move(observed);
  widgets_ = std::move(pass.widgets);
  rendered_ = true;
  ++renderCount_;
  dirty_ = generation_ != generation;

  // Subject subscriptions: one per node and subject, kept across renders, the action renewed.
  std::map<std::string, ReceiveSlot> receives;
  for (auto& [key, hook] : pass.receives) {
    auto found = receives_.find(key);
    if (found != receives_.end() && *found->second.latest &&
        (*found->second.latest)->subjectIdentity() == hook->subjectIdentity()) {
      *found->second.latest = hook;
      receives.emplace(key, std::move(found->second));
      receives_.erase(found);
      continue;
    }
    if (!visible_) continue;
    ReceiveSlot slot;
    slot.latest = std::make_shared<std::shared_ptr<const ui::ReceiveHook>>(hook);
    std::weak_ptr<std::shared_ptr<const ui::ReceiveHook>> cell = slot.latest;
    slot.subscription = hook->subscribe([cell]() -> std::shared_ptr<const ui::ReceiveHook> {
      auto c = cell.lock();
      return c ? *c : nullptr;
    });
    receives.emplace(key, std::move(slot));
  }
  receives_ = std::move(receives);

  if (!visible_) return;
  std::set<std::string> shown;
  std::vector<std::function<void()>> toRun;
  for (auto& [key, action] : pass.appears) {
    shown.insert(key);
    if (!appeared_.count(key) && action) toRun.push_back(std::move(action));
  }
  appeared_ = std::move(shown);
  for (auto& action : toRun) action();
}

void HostingController::expandChildren(ui::Node& node, const std::string& path,
                                       const std::shared_ptr<const ui::ButtonStyle>& style, Pass& pass) {
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    expand(node.children[i], childPath(path, node.children[i], i), style, pass);
  }
}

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
    const std::string key = path + "@" + std::to_string(i);
    if (auto* appear = std::get_if<ui::OnAppear>(&m)) {
      pass.appears.emplace_back(key, appear->action);
    } else if (auto* receive = std::get_if<ui::OnReceive>(&m)) {
      if (receive->hook) pass.receives.emplace_back(key, receive->hook);
    } else if (auto* background = std::get_if<ui::Background>(&m)) {
      if (background->content) {
        background->content = std::make_shared<ui::Node>(*background->content);
        expand(*background->content, key + ":background", style, pass);
      }
    } else if (auto* overlay = std::get_if<ui::Overlay>(&m)) {
      if (overlay->content) {
        overlay->content = std::make_shared<ui::Node>(*overlay->content);
        expand(*overlay->content, key + ":overlay", style, pass);
      }
    }
  }

  if (auto* geometry = std::get_if<ui::GeometryContent>(&node.content)) {
    node.children.clear();
    if (geometry->content) {
      node.children.push_back(geometry->content(ui::GeometryProxy{pass.environment.containerSize,
                                                                  pass.environment.safeAreaInsets}));
    }
  } else if (auto* button = std::get_if<ui::ButtonContent>(&node.content)) {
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
      if (found != widgets_.end() && found->second.instance.object && found->second.type == type) {
        slot = found->second;
      } else {
        slot.instance = widget->representable->make(pass.environment);
        slot.type = type;
      }
      widget->representable->update(slot.instance, pass.environment);
      widget->instance = slot.instance.object;
      widget->coordinator = slot.instance.coordinator;
      pass.widgets[path] = std::move(slot);
    }
  }
  expandChildren(node, path, style, pass);
}

void HostingController::viewWillAppear() {
  visible_ = true;
  setNeedsRender();
}

void HostingController::viewDidDisappear() {
  visible_ = false;
  appeared_.clear();
  receives_.clear();
}

}  // namespace zorvan::platform
