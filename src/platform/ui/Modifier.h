#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/ViewColor.h"
#include "platform/observation/Cancellable.h"
#include "platform/ui/Font.h"
#include "platform/ui/Shape.h"

namespace zorvan::platform::ui {

struct Node;
class ButtonStyle;

// The platform's geometry and colour types, usable wherever trees are built.
using platform::Alignment;
using platform::Axis;
using platform::ColorScheme;
using platform::Edge;
using platform::EdgeInsets;
using platform::Edges;
using platform::HorizontalAlignment;
using platform::kInfinity;
using platform::Size;
using platform::VerticalAlignment;
using platform::ViewColor;

// The modifiers a node can carry, kept in the order they were applied: the first one is the
// innermost, so for inherited values (font, colour) the first one found wins.

struct Padding {
  Edges edges = Edges::all();
  std::optional<double> length;  // none: the platform's standard amount
};

struct Frame {
  std::optional<double> width;
  std::optional<double> height;
  Alignment alignment;
};

struct FlexibleFrame {
  std::optional<double> minWidth;
  std::optional<double> idealWidth;
  std::optional<double> maxWidth;
  std::optional<double> minHeight;
  std::optional<double> idealHeight;
  std::optional<double> maxHeight;
  Alignment alignment;
};

struct FixedSize {
  bool horizontal = true;
  bool vertical = true;
};

struct FontModifier {
  Font font;
};

// The bold trait, over whatever font the text has.
struct Bold {};

struct ForegroundColor {
  ViewColor color;
};

struct Tint {
  ViewColor color;
};

struct Background {
  std::shared_ptr<Node> content;
  Alignment alignment;
  Edges ignoresSafeAreaEdges = Edges::none();
};

struct Overlay {
  std::shared_ptr<Node> content;
  Alignment alignment;
};

struct ClipShape {
  Shape shape;
};

struct Shadow {
  ViewColor color;
  double radius = 0;
  double x = 0;
  double y = 0;
};

struct LineLimit {
  std::optional<int> lines;
};

enum class TextAlignment { leading, center, trailing };

struct MultilineTextAlignment {
  TextAlignment alignment = TextAlignment::leading;
};

enum class SafeAreaRegions { all, container, keyboard };

struct IgnoresSafeArea {
  SafeAreaRegions regions = SafeAreaRegions::all;
  Edges edges = Edges::all();
};

struct OnTapGesture {
  int count = 1;
  std::function<void()> action;
};

struct OnAppear {
  std::function<void()> action;
};

// A subscription to a subject that lives while the node is shown; values are handed to the
// action on the main queue's next turn.
class ReceiveHook {
 public:
  virtual ~ReceiveHook() = default;
  // Tells subjects apart; one subscription is kept per subject and node.
  virtual const void* subjectIdentity() const = 0;
  // Subscribes; each value is delivered to the hook that `latest` answers then (the newest
  // render's action), or dropped when it answers none.
  virtual Cancellable subscribe(std::function<std::shared_ptr<const ReceiveHook>()> latest) const = 0;
};

struct OnReceive {
  std::shared_ptr<const ReceiveHook> hook;
};

struct Disabled {
  bool disabled = true;
};

struct ButtonStyleModifier {
  std::shared_ptr<const ButtonStyle> style;
};

enum class ResizingMode { stretch, tile };

struct Resizable {
  EdgeInsets capInsets;
  ResizingMode mode = ResizingMode::stretch;
};

enum class ContentMode { fit, fill };

struct AspectRatio {
  std::optional<double> ratio;
  ContentMode mode = ContentMode::fit;
};

enum class TemplateRenderingMode { original, templated };

struct RenderingMode {
  TemplateRenderingMode mode = TemplateRenderingMode::original;
};

enum class ProgressStyle { automatic, circular, linear };

struct ProgressViewStyle {
  ProgressStyle style = ProgressStyle::automatic;
};

struct Opacity {
  double value = 1;
};

struct Offset {
  double x = 0;
  double y = 0;
};

// Names a node so it keeps its identity (appear handlers, widgets) when siblings come and go.
struct Identity {
  std::string id;
};

// Runs when the node leaves the shown tree (or its screen stops being shown).
struct OnDisappear {
  std::function<void()> action;
};

using Modifier =
    std::variant<Padding, Frame, FlexibleFrame, FixedSize, FontModifier, Bold, ForegroundColor, Tint, Background,
                 Overlay, ClipShape, Shadow, LineLimit, MultilineTextAlignment, IgnoresSafeArea, OnTapGesture, OnAppear,
                 OnReceive, Disabled, ButtonStyleModifier, Resizable, AspectRatio, RenderingMode, ProgressViewStyle,
                 Opacity, Offset, Identity, OnDisappear>;

}  // namespace zorvan::platform::ui
