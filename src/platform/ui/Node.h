#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/observation/PassthroughSubject.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Modifier.h"

namespace zorvan::platform::ui {

class WidgetRepresentable;
class View;

enum class StackKind { vertical, horizontal, depth };

struct StackContent {
  StackKind kind = StackKind::vertical;
  Alignment alignment;
  std::optional<double> spacing;  // none: the platform's default spacing
};

struct TextContent {
  std::string text;
  // The application's localisation key the text was made from (empty for verbatim texts).
  std::string key;
};

struct ImageContent {
  Image image;
  std::string systemName;  // a system symbol ("checkmark") instead of a picture
};

struct ButtonContent {
  std::function<void()> action;
  // Set once rendering replaced the label (the only child) by the body of the button's style.
  std::string styleName;
};

struct SpacerContent {
  std::optional<double> minLength;
};

struct ShapeContent {
  enum class Drawing { fill, stroke };
  Shape shape;
  Drawing drawing = Drawing::fill;
  std::optional<ViewColor> color;  // none: the foreground colour
  StrokeStyle stroke;
};

// A colour used as a view: fills the space it is given.
struct ColorContent {
  ViewColor color;
};

struct ScrollContent {
  Axis axis = Axis::vertical;
  bool showsIndicators = true;
};

struct GeometryContent {
  // Called with the space the reader was given, again only when that space changes or the view
  // around it renders again; its answer becomes the only child.
  std::function<Node(const GeometryProxy&)> content;
  std::string scope;  // set by rendering: where the host keeps the content
};

// A child view with its own identity: made once where it first shows, then kept, with its state
// and model, while its place in the tree (and its id) stays; renders apart from its parent.
struct SubviewContent {
  std::type_index type = typeid(void);
  std::function<std::shared_ptr<View>()> make;
  std::shared_ptr<View> view;  // the kept view, after rendering; its tree is the only child
  std::string scope;           // set by rendering: where the host keeps the view
};

// The platform's indeterminate progress indicator.
struct ProgressContent {};

// A platform widget wrapped for the tree; rendering makes it once and keeps it while shown.
struct WidgetContent {
  std::shared_ptr<const WidgetRepresentable> representable;
  std::shared_ptr<void> instance;  // the made platform object, after rendering
  std::shared_ptr<void> coordinator;
};

struct EmptyContent {};

using Content = std::variant<EmptyContent, StackContent, TextContent, ImageContent, ButtonContent, SpacerContent,
                             ShapeContent, ColorContent, ScrollContent, GeometryContent, ProgressContent,
                             WidgetContent, SubviewContent>;

// One element of a screen's tree: what it is, its children and its modifiers in the order they
// were applied. Built by the functions below and the chained modifier calls.
struct Node {
  Content content;
  std::vector<Node> children;
  std::vector<Modifier> modifiers;
  // Set by the layout pass, in window points: [0] the content, [i] the node with its first i
  // modifiers applied (so the last one is the whole node).
  std::vector<Rect> frames;

  template <class C>
  bool is() const {
    return std::holds_alternative<C>(content);
  }
  template <class C>
  const C& as() const {
    return std::get<C>(content);
  }
  template <class C>
  C& as() {
    return std::get<C>(content);
  }

  // Adds a modifier as the outermost one.
  Node with(Modifier modifier) && {
    modifiers.push_back(std::move(modifier));
    return std::move(*this);
  }
  Node with(Modifier modifier) const& { return Node(*this).with(std::move(modifier)); }

#define ZORVAN_UI_MODIFIER(signature, make)      \
  Node signature&& { return std::move(*this).with(make); } \
  Node signature const& { return Node(*this).with(make); }

  ZORVAN_UI_MODIFIER(padding(Edges edges = Edges::all(), std::optional<double> length = std::nullopt),
                     (Padding{edges, length}))
  ZORVAN_UI_MODIFIER(padding(double length), (Padding{Edges::all(), length}))
  ZORVAN_UI_MODIFIER(frame(std::optional<double> width, std::optional<double> height,
                           Alignment alignment = Alignment::center()),
                     (Frame{width, height, alignment}))
  ZORVAN_UI_MODIFIER(frame(FlexibleFrame flexible), (std::move(flexible)))
  ZORVAN_UI_MODIFIER(fixedSize(bool horizontal = true, bool vertical = true), (FixedSize{horizontal, vertical}))
  ZORVAN_UI_MODIFIER(font(Font f), (FontModifier{std::move(f)}))
  ZORVAN_UI_MODIFIER(bold(), (Bold{}))
  ZORVAN_UI_MODIFIER(foregroundColor(ViewColor color), (ForegroundColor{std::move(color)}))
  ZORVAN_UI_MODIFIER(tint(ViewColor color), (Tint{std::move(color)}))
  // A colour behind the node; by default it reaches under the safe areas, as the platform's does.
  ZORVAN_UI_MODIFIER(background(ViewColor color, Edges ignoresSafeAreaEdges = Edges::all()),
                     (Background{colorNode(std::move(color)), Alignment::center(), ignoresSafeAreaEdges}))
  ZORVAN_UI_MODIFIER(background(Node content, Alignment alignment = Alignment::center()),
                     (Background{std::make_shared<Node>(std::move(content)), alignment, Edges::none()}))
  ZORVAN_UI_MODIFIER(overlay(Node content, Alignment alignment = Alignment::center()),
                     (Overlay{std::make_shared<Node>(std::move(content)), alignment}))
  ZORVAN_UI_MODIFIER(clipShape(Shape shape), (ClipShape{std::move(shape)}))
  ZORVAN_UI_MODIFIER(cornerRadius(double radius), (ClipShape{Shape::roundedRectangle(radius)}))
  ZORVAN_UI_MODIFIER(shadow(ViewColor color, double radius, double x = 0, double y = 0),
                     (Shadow{std::move(color), radius, x, y}))
  ZORVAN_UI_MODIFIER(lineLimit(std::optional<int> lines), (LineLimit{lines}))
  ZORVAN_UI_MODIFIER(multilineTextAlignment(TextAlignment alignment), (MultilineTextAlignment{alignment}))
  ZORVAN_UI_MODIFIER(ignoresSafeArea(SafeAreaRegions regions = SafeAreaRegions::all, Edges edges = Edges::all()),
                     (IgnoresSafeArea{regions, edges}))
  ZORVAN_UI_MODIFIER(onTapGesture(std::function<void()> action, int count = 1),
                     (OnTapGesture{count, std::move(action)}))
  ZORVAN_UI_MODIFIER(onAppear(std::function<void()> action), (OnAppear{std::move(action)}))
  ZORVAN_UI_MODIFIER(disabled(bool isDisabled = true), (Disabled{isDisabled}))
  ZORVAN_UI_MODIFIER(buttonStyle(std::shared_ptr<const ButtonStyle> style), (ButtonStyleModifier{std::move(style)}))
  ZORVAN_UI_MODIFIER(resizable(EdgeInsets capInsets = {}, ResizingMode mode = ResizingMode::stretch),
                     (Resizable{capInsets, mode}))
  ZORVAN_UI_MODIFIER(aspectRatio(std::optional<double> ratio, ContentMode mode), (AspectRatio{ratio, mode}))
  ZORVAN_UI_MODIFIER(scaledToFit(), (AspectRatio{std::nullopt, ContentMode::fit}))
  ZORVAN_UI_MODIFIER(scaledToFill(), (AspectRatio{std::nullopt, ContentMode::fill}))
  ZORVAN_UI_MODIFIER(renderingMode(TemplateRenderingMode mode), (RenderingMode{mode}))
  ZORVAN_UI_MODIFIER(progressViewStyle(ProgressStyle style), (ProgressViewStyle{style}))
  ZORVAN_UI_MODIFIER(opacity(double value), (Opacity{value}))
  ZORVAN_UI_MODIFIER(offset(double x, double y), (Offset{x, y}))
  ZORVAN_UI_MODIFIER(id(std::string identity), (Identity{std::move(identity)}))
  ZORVAN_UI_MODIFIER(onDisappear(std::function<void()> action), (OnDisappear{std::move(action)}))

#undef ZORVAN_UI_MODIFIER

  // Subscribes to a subject while the node is shown; each value reaches the action of the newest
  // render on the main queue's next turn.
  template <class T>
  Node onReceive(const PassthroughSubject<T>& subject, std::function<void(const T&)> action) &&;
  template <class T>
  Node onReceive(const PassthroughSubject<T>& subject, std::function<void(const T&)> action) const& {
    return Node(*this).onReceive(subject, std::move(action));
  }

  static std::shared_ptr<Node> colorNode(ViewColor color);
};

// Builders.
Node vstack(std::vector<Node> children, HorizontalAlignment alignment = HorizontalAlignment::center,
            std::optional<double> spacing = std::nullopt);
Node hstack(std::vector<Node> children, VerticalAlignment alignment = VerticalAlignment::center,
            std::optional<double> spacing = std::nullopt);
Node zstack(std::vector<Node> children, Alignment alignment = Alignment::center());
// A text shown as it is.
Node text(std::string text);
// A text given as a localisation key of the application; rendering looks it up.
Node localizedText(std::string key);
Node image(Image picture);
Node systemImage(std::string name);
Node button(std::function<void()> action, Node label);
Node button(std::string title, std::function<void()> action);
Node spacer(std::optional<double> minLength = std::nullopt);
Node fill(Shape shape, std::optional<ViewColor> color = std::nullopt);
Node stroke(Shape shape, std::optional<ViewColor> color = std::nullopt, StrokeStyle style = {});
Node color(ViewColor color);
Node scrollView(Node content, Axis axis = Axis::vertical, bool showsIndicators = true);
Node geometryReader(std::function<Node(const GeometryProxy&)> content);
Node progressView();
Node widget(std::shared_ptr<const WidgetRepresentable> representable);
Node empty();

// A child view of type V, made from these arguments the first time its place in the tree is
// shown and kept (state, model, subscriptions) while that place and its id stay the same. Later
// renders of the parent do not make it again: what it was made with changes only through its
// model, or by giving it another `.id(...)`, which makes a new one.
template <class V, class... Args>
Node subview(Args... args) {
  Node node;
  node.content = SubviewContent{typeid(V),
                                [... args = std::move(args)]() -> std::shared_ptr<View> {
                                  return std::make_shared<V>(args...);
                                },
                                nullptr,
                                {}};
  return node;
}

// A child present only when a condition holds. When absent it still holds its place (as an
// empty node that takes no room and no spacing), so the siblings after it keep their identity.
inline Node when(bool condition, const std::function<Node()>& make) { return condition ? make() : empty(); }
inline void addIf(std::vector<Node>& children, bool condition, const std::function<Node()>& make) {
  children.push_back(when(condition, make));
}

template <class T>
class SubjectHook final : public ReceiveHook {
 public:
  SubjectHook(PassthroughSubject<T> subject, std::function<void(const T&)> action)
      : subject_(std::move(subject)), action_(std::move(action)) {}

  const void* subjectIdentity() const override { return subject_.identity(); }

  Cancellable subscribe(std::function<std::shared_ptr<const ReceiveHook>()> latest) const override {
    return subject_.sink([latest](const T& value) {
      RunLoop::main().post([latest, value] {
        auto hook = std::dynamic_pointer_cast<const SubjectHook<T>>(latest());
        if (hook && hook->action_) hook->action_(value);
      });
    });
  }

 private:
  PassthroughSubject<T> subject_;
  std::function<void(const T&)> action_;
};

template <class T>
Node Node::onReceive(const PassthroughSubject<T>& subject, std::function<void(const T&)> action) && {
  return std::move(*this).with(OnReceive{std::make_shared<SubjectHook<T>>(subject, std::move(action))});
}

}  // namespace zorvan::platform::ui
