/*
 * Lets a game inspect and drive the library's screens: it copies the presented screen into plain
 * elements, paints the screens into a pixel buffer, and sends taps, text and a back step. These
 * calls start from the chain of presented controllers, whose first entry is the game's own.
 * Reading and input concern the top-most screen alone, while drawing goes through the whole chain
 * above the game's controller. Without a screen to act on, the input calls return false and
 * presented returns nullopt.
 */
#include <zorvan/ZorvanScreen.h>

#include <algorithm>
#include <memory>

#include "platform/graphics/PngCodec.h"
#include "platform/ui/HostWindow.h"
#include "platform/ui/HostingController.h"
#include "platform/ui/ScreenInput.h"
#include "platform/ui/WidgetRepresentable.h"
#include "platform/ui/paint/ScreenPainter.h"
#include "platform/ui/widgets/TextInputView.h"
#include "platform/web/WebView.h"

namespace zorvan {

using platform::ui::Node;

namespace {

// Bounds the pixel buffer: a side of 4096 is still accepted, so draw allocates at most 16,777,216
// pixels.
constexpr int kMaxSide = 4096;

// The controllers shown in the key window, from its root up to the top-most one that is not
// leaving.
std::vector<std::shared_ptr<platform::ViewController>> shownControllers() {
  std::vector<std::shared_ptr<platform::ViewController>> shown;
  auto window = platform::hostWindow();
  auto at = window ? window->rootViewController() : nullptr;
  // A leaving controller ends the walk together with whatever it presents: for root, A and B with
  // A being dismissed, only root is returned.
  while (at && !at->isBeingDismissed()) {
    shown.push_back(at);
    at = at->presentedViewController();
  }
  return shown;
}

std::shared_ptr<platform::HostingController> topScreen() {
  auto shown = shownControllers();
  if (shown.size() < 2) return nullptr;  // only the game's own controller
  // Also null when the top controller is of another type; no screen below it is tried instead.
  return std::dynamic_pointer_cast<platform::HostingController>(shown.back());
}

ZorvanScreenColor colorOf(const platform::Color& c) { return ZorvanScreenColor{c.red, c.green, c.blue, c.opacity}; }
ZorvanScreenRect rectOf(const platform::Rect& r) { return ZorvanScreenRect{r.x, r.y, r.width, r.height}; }

// Builds the game's copy of a laid-out tree with what each element inherits.
class Reader {
 public:
  explicit Reader(platform::ColorScheme scheme) : scheme_(scheme) {}

  struct Inherited {
    platform::ui::Font font = platform::ui::Font::body();
    bool bold = false;
    std::optional<platform::Color> foreground;
    bool disabled = false;
  };

  // The inherited values are taken by copy, so what a node changes reaches its descendants but not
  // its siblings.
  std::optional<ZorvanScreenElement> read(const Node& node, Inherited inherited) const {
    using namespace platform::ui;
    // A node has one frame more than it has modifiers: frames[0] is the bare content and frames[i
    // + 1] the result after modifier i. A mismatch drops the node and its subtree, which keeps the
    // frame accesses below in range.
    if (node.is<EmptyContent>() || node.frames.size() != node.modifiers.size() + 1) return std::nullopt;
    ZorvanScreenElement element;
    element.frame = rectOf(node.frames.back());
    element.contentFrame = rectOf(node.frames.front());
    element.identifier = identifierOf(node);
    std::vector<const Node*> decorations;
    // Runs from the outermost modifier to the innermost, so a later assignment wins: with red at
    // index 0 and blue at index 1, the foreground ends up red. The test comes before the
    // decrement, so the unsigned index is safe to use and an empty list gives no pass.
    for (std::size_t i = node.modifiers.size(); i-- > 0;) {
      const auto& m = node.modifiers[i];
      if (auto* color = std::get_if<ForegroundColor>(&m)) inherited.foreground = color->color.resolve(scheme_);
      if (auto* font = std::get_if<FontModifier>(&m)) inherited.font = font->font;
      if (std::holds_alternative<Bold>(m)) inherited.bold = true;
      // Disabling only accumulates: a Disabled modifier holding false does not re-enable what an
      // ancestor disabled.
      if (auto* d = std::get_if<Disabled>(&m); d && d->disabled) inherited.disabled = true;
      if (auto* gesture = std::get_if<OnTapGesture>(&m); gesture && gesture->action) element.tappable = true;
      if (auto* clip = std::get_if<ClipShape>(&m)) element.cornerRadius = radiusOf(clip->shape, node.frames[i]);
      if (auto* b = std::get_if<Background>(&m); b && b->content) {
        // The first colour met, hence the outermost, becomes the background and further colours
        // are dropped. Content of another kind is read as a child element instead.
        if (auto* c = std::get_if<ColorContent>(&b->content->content); c && !element.background) {
          element.background = colorOf(c->color.resolve(scheme_));
        } else if (!c) {
          decorations.push_back(b->content.get());
        }
      }
      if (auto* o = std::get_if<Overlay>(&m); o && o->content) decorations.push_back(o->content.get());
    }
    element.enabled = !inherited.disabled;
    const auto foreground = inherited.foreground.value_or(platform::ViewColor::primary().resolve(scheme_));
    describeContent(node, inherited, foreground, element);
    for (const auto& child : node.children) {
      if (auto read = this->read(child, inherited)) element.children.push_back(std::move(*read));
    }
    // Backgrounds and overlays follow the node's own children, so the order of children is not the
    // painting order.
    for (const auto* decoration : decorations) {
      if (auto read = this->read(*decoration, inherited)) element.children.push_back(std::move(*read));
    }
    return element;
  }

 private:
  static double radiusOf(const platform::ui::Shape& shape, const platform::Rect& r) {
    using Kind = platform::ui::Shape::Kind;
    if (shape.kind == Kind::roundedRectangle) return shape.cornerWidth;
    // Half the shorter side: a capsule of 80 by 30 gives 15.
    if (shape.kind == Kind::capsule || shape.kind == Kind::circle) return std::min(r.width, r.height) / 2;
    return 0;
  }

  void describeContent(const Node& node, const Inherited& inherited, const platform::Color& foreground,
                       ZorvanScreenElement& element) const {
    using namespace platform::ui;
    using Kind = ZorvanScreenElement::Kind;
    if (auto* text = std::get_if<TextContent>(&node.content)) {
      element.kind = Kind::text;
      element.text = text->text;
      element.fontSize = inherited.font.size;
      // Any one source is enough: a Bold modifier, a bold font, or a weight from semibold upwards.
      element.bold = inherited.bold || inherited.font.bold || inherited.font.weight >= FontWeight::semibold;
      element.foreground = colorOf(foreground);
    } else if (auto* image = std::get_if<ImageContent>(&node.content)) {
      element.kind = Kind::image;
      element.image = image->systemName.empty() ? image->image.name() : image->systemName;
      element.foreground = colorOf(foreground);
    } else if (node.is<ButtonContent>()) {
      element.kind = Kind::button;
      element.tappable = true;
    } else if (auto* shape = std::get_if<ShapeContent>(&node.content)) {
      element.kind = Kind::shape;
      element.foreground = colorOf(shape->color ? shape->color->resolve(scheme_) : foreground);
      // Replaces a radius taken from a ClipShape, even with 0, and measures the content frame
      // rather than the modified one.
      element.cornerRadius = radiusOf(shape->shape, node.frames.front());
    } else if (auto* color = std::get_if<ColorContent>(&node.content)) {
      element.kind = Kind::color;
      element.foreground = colorOf(color->color.resolve(scheme_));
    } else if (node.is<StackContent>()) {
      element.kind = Kind::stack;
    } else if (node.is<SpacerContent>()) {
      element.kind = Kind::spacer;
    } else if (node.is<ScrollContent>()) {
      element.kind = Kind::scroll;
    } else if (node.is<ProgressContent>()) {
      element.kind = Kind::progress;
    } else if (auto* widget = std::get_if<WidgetContent>(&node.content); widget && widget->representable) {
      // The type comparison is what makes the static_cast below valid. A text input without an
      // instance yet keeps the element's initial kind.
      if (widget->representable->objectType() == typeid(platform::TextInputView) && widget->instance) {
        element.kind = Kind::input;
        element.text = static_cast<const platform::TextInputView*>(widget->instance.get())->text();
      } else if (widget->representable->objectType() == typeid(platform::WebView)) {
        element.kind = Kind::web;
      }
    }
  }

  platform::ColorScheme scheme_;
};

}  // namespace

void ZorvanScreen::setWindowSize(double width, double height) {
  // Written as negated comparisons so that NaN is refused too; a test for width <= 0 would let it
  // through.
  if (!(width > 0) || !(height > 0)) return;
  if (auto window = platform::hostWindow()) window->setBounds(platform::Size{width, height});
}

ZorvanScreenRect ZorvanScreen::windowBounds() {
  auto window = platform::hostWindow();
  if (!window) return {};
  return ZorvanScreenRect{0, 0, window->bounds().width, window->bounds().height};
}

std::optional<ZorvanScreenElement> ZorvanScreen::presented() {
  auto screen = topScreen();
  if (!screen) return std::nullopt;
  const Node& root = screen->rootNode();
  return Reader(screen->environment().colorScheme).read(root, {});
}

std::vector<std::uint8_t> ZorvanScreen::draw(int width, int height) {
  // A refused size gives an empty vector, which savePng treats as failure. A missing or empty
  // window gives the unpainted buffer instead, so savePng still goes on to write a picture.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return {};
  platform::Pixels pixels(width, height);
  auto window = platform::hostWindow();
  if (!window || window->bounds().width <= 0 || window->bounds().height <= 0) return std::move(pixels.rgba);
  // The smaller ratio keeps the whole window inside the picture: a 400 by 800 window drawn at 800
  // by 1200 has ratios 2 and 1.5, so it is scaled by 1.5 and covers 600 by 1200.
  const double scale = std::min(width / window->bounds().width, height / window->bounds().height);
  auto shown = shownControllers();
  // The game's own controller at the bottom is the game's to draw.
  for (std::size_t i = 1; i < shown.size(); ++i) {
    auto screen = std::dynamic_pointer_cast<platform::HostingController>(shown[i]);
    if (!screen) continue;
    const auto scheme = screen->environment().colorScheme;
    const Node& root = screen->rootNode();
    if (const auto& background = screen->view()->backgroundColor()) {
      platform::ui::Node backdrop = platform::ui::color(*background);
      // The backdrop has no modifiers, so it needs exactly one frame. It is painted before the
      // root, which would otherwise be covered by it.
      backdrop.frames = {platform::Rect{0, 0, window->bounds().width, window->bounds().height}};
      platform::ui::paintScreen(backdrop, scheme, scale, pixels);
    }
    platform::ui::paintScreen(root, scheme, scale, pixels);
  }
  // A member of a local is not moved implicitly on return; without std::move the whole buffer
  // would be copied.
  return std::move(pixels.rgba);
}

bool ZorvanScreen::savePng(const std::string& path, int width, int height) {
  platform::Pixels pixels;
  pixels.rgba = draw(width, height);
  if (pixels.rgba.empty()) return false;
  pixels.width = width;
  pixels.height = height;
  return platform::writePngFile(path, pixels);
}

bool ZorvanScreen::tap(double x, double y) {
  auto screen = topScreen();
  return screen && platform::ui::tapAt(screen->rootNode(), x, y);
}

bool ZorvanScreen::tap(const std::string& identifier) {
  auto screen = topScreen();
  return screen && platform::ui::tapIdentifier(screen->rootNode(), identifier);
}

bool ZorvanScreen::typeText(const std::string& text) {
  auto screen = topScreen();
  return screen && platform::ui::typeInto(screen->rootNode(), text);
}

bool ZorvanScreen::back() {
  auto screen = topScreen();
  if (!screen) return false;
  const Node& root = screen->rootNode();
  // The screen's own buttons come first, so a modal screen can still be left through them. At most
  // one is tapped, because a successful "cancel" skips "close".
  if (platform::ui::tapIdentifier(root, "cancel") || platform::ui::tapIdentifier(root, "close")) return true;
  // With neither button tapped, a screen that insists on an answer stays open and the caller gets
  // false.
  if (screen->isModalInPresentation()) return false;
  screen->dismiss(true);
  return true;
}

}  // namespace zorvan
