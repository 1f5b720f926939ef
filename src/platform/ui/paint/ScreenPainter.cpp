/*
 * Walks the laid-out node tree recursively and draws each node onto a Canvas over the caller's
 * pixels. paint goes through a node's modifiers from the outermost in, collecting a Style that is
 * passed by value, so a change made for one node reaches its descendants but not its siblings.
 * Backgrounds are painted on the way, then the content and its children, then the overlays. Frames
 * are in points and are multiplied by the scale just before they reach the canvas. Decoded
 * pictures sit in a cache shared by all calls without a lock.
 */
#include "platform/ui/paint/ScreenPainter.h"

#include <map>
#include <memory>
#include <string>

#include "platform/graphics/PngCodec.h"
#include "platform/ui/WidgetRepresentable.h"
#include "platform/ui/paint/Canvas.h"
#include "platform/ui/paint/TextPainter.h"
#include "platform/ui/widgets/TextInputView.h"

namespace zorvan::platform::ui {

namespace {

// Failed decodes count towards this limit too, since they are stored as null entries.
constexpr std::size_t kMaxCachedPictures = 64;

// The bundle's pictures, decoded the first time they are drawn; a picture from an address (a
// download keeps no pixels) is not drawn.
const Pixels* pictureOf(const Image& image) {
  static auto* cache = new std::map<std::string, std::shared_ptr<const Pixels>>();  // never destroyed
  const auto& source = image.source();
  if (source.empty() || source.front() != '/') return nullptr;
  auto found = cache->find(source);
  if (found == cache->end()) {
    // Clearing frees the pictures, as the cache holds the owning pointers. A pointer returned
    // earlier must therefore not be kept across calls; paintImage draws with it straight away.
    if (cache->size() >= kMaxCachedPictures) cache->clear();
    auto pixels = readPngFile(source);
    // A null entry remembers that the file could not be decoded, so it is not read again on each
    // repaint until the cache is cleared.
    found = cache->emplace(source, pixels ? std::make_shared<const Pixels>(std::move(*pixels)) : nullptr).first;
  }
  return found->second.get();
}

// What a node's content inherits from the modifiers around it.
struct Style {
  Font font = Font::body();
  bool bold = false;
  // Already resolved for the colour scheme, unlike the colours held in nodes and modifiers.
  std::optional<Color> foreground;
  TextAlignment alignment = TextAlignment::leading;
  // No value means no limit; paintText treats zero and negative limits the same way.
  std::optional<int> lineLimit;
  double opacity = 1;
};

class Painter {
 public:
  Painter(ColorScheme scheme, double scale, Pixels& pixels) : scheme_(scheme), scale_(scale), canvas_(pixels) {}

  void paint(const Node& node, Style style) {
    // The indexing below relies on there being one frame more than modifiers: frames[0] is the
    // content's own and frames[i] goes with modifiers[i]. A node that breaks this, such as one
    // without frames, is skipped with everything under it.
    if (node.is<EmptyContent>() || node.frames.size() != node.modifiers.size() + 1) return;
    std::size_t clips = 0;
    std::vector<std::pair<const Node*, Style>> overlays;
    // From the outermost modifier in: what is behind first, inherited values innermost last.
    for (std::size_t i = node.modifiers.size(); i-- > 0;) {
      // Index 0 is the innermost modifier and is visited last, so of two fonts the one nearer the
      // content wins.
      const auto& m = node.modifiers[i];
      const Rect& at = node.frames[i];
      if (auto* background = std::get_if<Background>(&m); background && background->content) {
        // Uses the style gathered so far: an opacity or font further in does not affect this
        // background.
        paint(*background->content, style);
      } else if (auto* overlay = std::get_if<Overlay>(&m); overlay && overlay->content) {
        // Held back so that it lands on top of the content, with a copy of the style as it stands
        // here, before modifiers further in change it.
        overlays.emplace_back(overlay->content.get(), style);
      } else if (auto* clip = std::get_if<ClipShape>(&m)) {
        canvas_.pushClip(outline(clip->shape, at));
        ++clips;
      } else if (auto* opacity = std::get_if<Opacity>(&m)) {
        // Multiplied, not replaced: 0.5 inside 0.5 gives 0.25.
        style.opacity *= opacity->value;
      } else if (auto* color = std::get_if<ForegroundColor>(&m)) {
        style.foreground = color->color.resolve(scheme_);
      } else if (auto* font = std::get_if<FontModifier>(&m)) {
        style.font = font->font;
      } else if (std::holds_alternative<Bold>(m)) {
        // Kept apart from the font, because a font modifier further in replaces style.font whole
        // and would lose the flag. paintContent puts it into the font at the end.
        style.bold = true;
      } else if (auto* limit = std::get_if<LineLimit>(&m)) {
        style.lineLimit = limit->lines;
      } else if (auto* alignment = std::get_if<MultilineTextAlignment>(&m)) {
        style.alignment = alignment->alignment;
      }
    }
    paintContent(node, style);
    for (const auto& [overlay, overlayStyle] : overlays) paint(*overlay, overlayStyle);
    // Pops exactly as many clips as this node pushed, leaving the ones of the nodes around it in
    // place.
    for (; clips > 0; --clips) canvas_.popClip();
  }

 private:
  Rect pixels(const Rect& r) const { return Rect{r.x * scale_, r.y * scale_, r.width * scale_, r.height * scale_}; }

  RoundedRect outline(const Shape& shape, const Rect& points) const {
    Rect r = pixels(points);
    switch (shape.kind) {
      case Shape::Kind::roundedRectangle:
        return RoundedRect{r, shape.cornerWidth * scale_};
      case Shape::Kind::capsule:
        // Half the shorter side makes the ends round: a 100 by 40 frame gets radius 20.
        return RoundedRect{r, std::min(r.width, r.height) / 2};
      case Shape::Kind::circle: {
        const double side = std::min(r.width, r.height);
        // The largest centred circle: a 100 by 40 frame at x 0 gives a square of side 40 at x 30,
        // with radius 20.
        return RoundedRect{Rect{r.x + (r.width - side) / 2, r.y + (r.height - side) / 2, side, side}, side / 2};
      }
      default:
        return RoundedRect{r, 0};
    }
  }

  // The content's own colour comes before the inherited foreground, and that before the primary
  // colour. The inherited opacity then scales the colour's own: 0.8 under 0.5 gives 0.4.
  Color colorOf(const Style& style, std::optional<Color> own = std::nullopt) const {
    Color c = own ? *own : style.foreground.value_or(ViewColor::primary().resolve(scheme_));
    c.opacity *= style.opacity;
    return c;
  }

  void paintContent(const Node& node, const Style& style) {
    const Rect& frame = node.frames[0];
    if (auto* text = std::get_if<TextContent>(&node.content)) {
      TextPaint paint{style.font, colorOf(style), style.alignment, style.lineLimit};
      if (style.bold) paint.font.bold = true;
      // Takes the frame in points and scales it itself, unlike the canvas calls here, which need
      // pixels.
      paintText(canvas_, text->text, paint, frame, scale_);
    } else if (auto* color = std::get_if<ColorContent>(&node.content)) {
      canvas_.fill(RoundedRect{pixels(frame), 0}, colorOf(style, color->color.resolve(scheme_)));
    } else if (auto* shape = std::get_if<ShapeContent>(&node.content)) {
      paintShape(*shape, frame, style);
    } else if (auto* image = std::get_if<ImageContent>(&node.content)) {
      paintImage(node, *image, frame, style);
    } else if (node.is<ProgressContent>()) {
      // A ring 2 points wide. Its grey is passed as the content's own colour, so an inherited
      // foreground does not change it.
      canvas_.stroke(outline(Shape::circle(), frame), 2 * scale_, colorOf(style, Color{0.6, 0.6, 0.6, 1}));
    } else if (auto* widget = std::get_if<WidgetContent>(&node.content)) {
      paintWidget(*widget, frame, style);
    } else if (node.is<ScrollContent>()) {
      canvas_.pushClip(RoundedRect{pixels(frame), 0});
      for (const auto& child : node.children) paint(child, style);
      canvas_.popClip();
      // The children are already drawn inside the clip; going on would draw them again outside it.
      return;
    }
    for (const auto& child : node.children) paint(child, style);
  }

  void paintShape(const ShapeContent& shape, const Rect& frame, const Style& style) {
    const Color color = colorOf(style, shape.color ? std::optional<Color>(shape.color->resolve(scheme_)) : std::nullopt);
    // The width of 1 point matters only for custom outlines that are filled, as fill takes no line
    // width.
    const double lineWidth = (shape.drawing == ShapeContent::Drawing::stroke ? shape.stroke.lineWidth : 1) * scale_;
    if (shape.shape.kind == Shape::Kind::custom) {
      // Outlines of moves and lines: drawn as lines whether filled or stroked.
      Point from;
      for (const auto& element : shape.shape.pathIn(frame).elements) {
        if (element.kind == Path::Element::Kind::line) {
          canvas_.line(from.x * scale_, from.y * scale_, element.point.x * scale_, element.point.y * scale_,
                       lineWidth, color);
        }
        // An element that is not a line only moves the start of the next one.
        from = element.point;
      }
      return;
    }
    if (shape.drawing == ShapeContent::Drawing::stroke) {
      canvas_.stroke(outline(shape.shape, frame), lineWidth, color);
    } else {
      canvas_.fill(outline(shape.shape, frame), color);
    }
  }

  void paintImage(const Node& node, const ImageContent& image, const Rect& frame, const Style& style) {
    if (!image.systemName.empty()) return;
    const Pixels* picture = pictureOf(image.image);
    if (!picture) return;
    bool templated = false;
    // The mode is read from this node's own modifiers; Style does not carry it, so a parent's mode
    // has no effect here.
    for (const auto& m : node.modifiers) {
      if (auto* mode = std::get_if<RenderingMode>(&m)) templated = mode->mode == TemplateRenderingMode::templated;
    }
    const Color tint = colorOf(style);
    canvas_.picture(*picture, pixels(frame), style.opacity, templated ? &tint : nullptr);
  }

  void paintWidget(const WidgetContent& widget, const Rect& frame, const Style& style) {
    // The cast below is unchecked, so this type comparison is what makes it valid. Other widgets
    // draw nothing.
    if (!widget.representable || widget.representable->objectType() != typeid(TextInputView) || !widget.instance) {
      return;
    }
    // The temporary pointer ends with this line; widget.instance keeps the object alive for the
    // reference.
    const auto& input = *std::static_pointer_cast<TextInputView>(widget.instance);
    const RoundedRect box{pixels(frame), input.cornerRadius * scale_};
    if (input.backgroundColor) canvas_.fill(box, colorOf(style, input.backgroundColor->resolve(scheme_)));
    if (input.borderColor && input.borderWidth > 0) {
      canvas_.stroke(box, input.borderWidth * scale_, colorOf(style, input.borderColor->resolve(scheme_)));
    }
    // The platform's text view sets its text 8 points in from the top and 5 from the sides.
    const Rect inside{frame.x + 5, frame.y + 8, std::max(0.0, frame.width - 10), std::max(0.0, frame.height - 16)};
    // Lines are broken to the width only, so a long text runs on below the box and is cut here.
    canvas_.pushClip(RoundedRect{pixels(frame), 0});
    TextPaint paint{style.font, colorOf(style, input.textColor ? std::optional<Color>(input.textColor->resolve(scheme_))
                                                              : std::nullopt),
                    TextAlignment::leading, std::nullopt};
    paintText(canvas_, input.text(), paint, inside, scale_);
    canvas_.popClip();
  }

  ColorScheme scheme_;
  double scale_;
  Canvas canvas_;
};

}  // namespace

// Starts from the default style: body font, no foreground, full opacity. The painter refers to the
// caller's pixels and lives only for this statement.
void paintScreen(const Node& root, ColorScheme scheme, double scale, Pixels& pixels) {
  Painter(scheme, scale, pixels).paint(root, Style{});
}

}  // namespace zorvan::platform::ui
