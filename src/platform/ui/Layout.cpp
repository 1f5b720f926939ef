/*
 * Gives the nodes of a rendered tree their rectangles inside a window, in two steps that call each
 * other. Measuring goes down the tree with an offer of room and comes back with sizes; placing
 * then hands each visited node a rectangle, stores it in the node's frames and measures again at
 * that size to place what is inside. A node is handled as layers: its content is layer 0 and each
 * modifier wraps the layer before it. Geometry readers get their children only while being placed,
 * so the tree can change during the run, and the cache of sizes is dropped when it does.
 */
#include "platform/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/ui/TextMeasure.h"

namespace zorvan::platform::ui {

namespace {

// What a parent offers a child: a length per axis, or none (the child's ideal length).
struct Proposal {
  // Zero and infinity are real offers, different from none: stacks use them to find a child's
  // smallest and largest length.
  std::optional<double> width;
  std::optional<double> height;
};

// What a text inherits from around it.
struct TextStyle {
  // Bold is kept apart from the font, so a font set further in replaces the outer font without
  // losing an outer bold.
  Font font = Font::body();
  bool bold = false;
  std::optional<int> lineLimit;
};

// These helpers let one piece of stack and scroll code serve both directions: "along" is the axis
// on which children follow each other, "across" the other one. For a vertical stack, 30 along and
// 80 across is a size 80 wide and 30 high.
double along(Size s, bool vertical) { return vertical ? s.height : s.width; }
double across(Size s, bool vertical) { return vertical ? s.width : s.height; }
std::optional<double> along(const Proposal& p, bool vertical) { return vertical ? p.height : p.width; }
std::optional<double> across(const Proposal& p, bool vertical) { return vertical ? p.width : p.height; }
Proposal axes(std::optional<double> main, std::optional<double> cross, bool vertical) {
  return vertical ? Proposal{cross, main} : Proposal{main, cross};
}
// The ideal length along the axis, `cross` across it. Built from `std::nullopt` itself rather than
// through axes(), whose copy of an empty length reads a value that was never set.
Proposal idealAlong(std::optional<double> cross, bool vertical) {
  return vertical ? Proposal{cross, std::nullopt} : Proposal{std::nullopt, cross};
}
Size sizeOf(double main, double cross, bool vertical) { return vertical ? Size{cross, main} : Size{main, cross}; }

// `room` is container minus child and may be negative: a child of 140 centred in 100 gets -20 and
// sticks out equally on both sides, while a leading one overflows only at the far end.
double offsetFor(HorizontalAlignment a, double room) {
  switch (a) {
    case HorizontalAlignment::leading:
      return 0;
    case HorizontalAlignment::center:
      return room / 2;
    case HorizontalAlignment::trailing:
      return room;
  }
  return 0;
}
double offsetFor(VerticalAlignment a, double room) {
  switch (a) {
    case VerticalAlignment::top:
      return 0;
    case VerticalAlignment::center:
      return room / 2;
    case VerticalAlignment::bottom:
      return room;
  }
  return 0;
}

// Keeps the size as given and never clips it to the container; only the origin depends on the
// alignment.
Rect aligned(const Rect& container, Size size, Alignment alignment) {
  return Rect{container.x + offsetFor(alignment.horizontal, container.width - size.width),
              container.y + offsetFor(alignment.vertical, container.height - size.height), size.width, size.height};
}

// A padding without a length uses the default one, and edges outside its set get zero. The fields
// are filled in the order top, leading, bottom, trailing.
EdgeInsets paddingInsets(const Padding& p) {
  const double l = p.length.value_or(kDefaultPadding);
  return EdgeInsets{p.edges.contains(Edge::top) ? l : 0, p.edges.contains(Edge::leading) ? l : 0,
                    p.edges.contains(Edge::bottom) ? l : 0, p.edges.contains(Edge::trailing) ? l : 0};
}

// No offer stays no offer, so padded content still gets its ideal length. An offer smaller than
// the padding becomes 0, not negative: 10 less 32 gives 0.
std::optional<double> shrink(std::optional<double> length, double by) {
  if (!length) return std::nullopt;
  return std::max(0.0, *length - by);
}

// A flexible frame's offer to its content on one axis.
std::optional<double> clampOffer(std::optional<double> offer, std::optional<double> min, std::optional<double> ideal,
                                 std::optional<double> max) {
  // Without an offer the ideal length is passed on as it is, possibly none, and the bounds are not
  // applied to it. With an offer the maximum is applied last, so it wins if the two bounds
  // contradict each other.
  if (!offer) return ideal;
  double v = *offer;
  if (min) v = std::max(v, *min);
  if (max) v = std::min(v, *max);
  return v;
}

// A flexible frame's own length on one axis, from its content's and the offer.
double flexibleLength(double content, std::optional<double> offer, std::optional<double> min,
                      std::optional<double> ideal, std::optional<double> max) {
  // A bound makes the frame follow the offer on that side; without bounds it keeps its content's
  // length. With content 50 and offer 200, a minimum of 100 alone gives 100, a maximum of 300
  // alone gives 200, and both together give 200, since the minimum first raises 50 to 100 and the
  // maximum then lets it grow to the offer.
  const double offered = offer ? *offer : ideal.value_or(content);
  double r = content;
  if (min) r = std::max(*min, std::min(r, offered));
  if (max) r = std::min(*max, std::max(r, offered));
  return r;
}

// Stacks skip such children completely, so they add no spacing either: three children with one
// empty have one gap, not two. Modifiers on the empty node make no difference.
bool takesNoRoom(const Node& node) { return node.is<EmptyContent>(); }

class Layouter {
 public:
  // Keeps a reference to the reader callback, which must therefore outlive this object.
  Layouter(Size window, EdgeInsets insets, const ReaderContent& readerContent)
      : window_(window), insets_(insets), readerContent_(readerContent) {
    // The safe area is the window less its insets, with lengths held at zero when the insets are
    // larger than the window.
    safe_ = Rect{insets.leading, insets.top, std::max(0.0, window.width - insets.leading - insets.trailing),
                 std::max(0.0, window.height - insets.top - insets.bottom)};
  }

  void run(Node& root) {
    const TextStyle style;
    // The root is offered the whole safe area but may answer with less or more; it is centred
    // there at the size it chose.
    const Size size = measure(root, root.modifiers.size(), Proposal{safe_.width, safe_.height}, style);
    place(root, root.modifiers.size(), aligned(safe_, size, Alignment::center()), style);
  }

 private:
  struct StackPlan {
    std::vector<std::size_t> items;  // the children that take room
    std::vector<Size> sizes;          // per item
    Size total;
    double spacing = 0;
  };

  // The style a node's content and children see: its own modifiers from `from` on, then the outer.
  static TextStyle styleOf(const Node& node, std::size_t from, const TextStyle& outer) {
    // Modifiers run from the innermost outwards, so the first font and the first line limit found
    // win over later ones and over the inherited style. Bold can only be switched on.
    TextStyle style = outer;
    bool font = false, limit = false;
    for (std::size_t i = from; i < node.modifiers.size(); ++i) {
      const auto& m = node.modifiers[i];
      if (auto* f = std::get_if<FontModifier>(&m); f && !font) {
        style.font = f->font;
        font = true;
      } else if (std::holds_alternative<Bold>(m)) {
        style.bold = true;
      } else if (auto* l = std::get_if<LineLimit>(&m); l && !limit) {
        style.lineLimit = l->lines;
        limit = true;
      }
    }
    return style;
  }

  Size measure(const Node& node, std::size_t layers, Proposal p, const TextStyle& outer) {
    // The key uses -1 for a missing length to keep it apart from an offer of 0. The text style is
    // left out because a given node is reached with the same outer style throughout a run; code
    // that measured one node under two styles would get the wrong size back.
    const auto key = std::make_tuple(&node, layers, p.width.value_or(-1), p.height.value_or(-1));
    auto found = cache_.find(key);
    // Stacks ask each child for its size up to three times, so without stored results the work
    // would multiply with every nested stack.
    if (found != cache_.end()) return found->second;
    const Size size = layers == 0 ? measureContent(node, p, outer) : measureLayer(node, layers, p, outer);
    cache_.emplace(key, size);
    return size;
  }

  Size measureLayer(const Node& node, std::size_t layers, Proposal p, const TextStyle& outer) {
    // `layers` counts the modifiers still to be applied, so this is the outermost of them; the
    // recursion with one less peels it off until only the content is left.
    const auto& m = node.modifiers[layers - 1];
    if (auto* padding = std::get_if<Padding>(&m)) {
      const auto e = paddingInsets(*padding);
      // Takes the insets off the offer and adds them back to the answer. With 8 on both sides and
      // 100 offered, the content sees 84; if it uses 60, the layer is 76 wide.
      const Size c = measure(node, layers - 1,
                             Proposal{shrink(p.width, e.leading + e.trailing), shrink(p.height, e.top + e.bottom)}, outer);
      return Size{c.width + e.leading + e.trailing, c.height + e.top + e.bottom};
    }
    if (auto* frame = std::get_if<Frame>(&m)) {
      const Size c = measure(node, layers - 1, Proposal{frame->width ? frame->width : p.width,
                                                        frame->height ? frame->height : p.height},
                             outer);
      // A fixed length is reported even when the content came out larger or smaller; place()
      // aligns the content within it. An axis without a fixed length follows the content.
      return Size{frame->width.value_or(c.width), frame->height.value_or(c.height)};
    }
    if (auto* f = std::get_if<FlexibleFrame>(&m)) {
      const Size c = measure(node, layers - 1, flexibleOffer(*f, p), outer);
      return Size{flexibleLength(c.width, p.width, f->minWidth, f->idealWidth, f->maxWidth),
                  flexibleLength(c.height, p.height, f->minHeight, f->idealHeight, f->maxHeight)};
    }
    if (auto* fixed = std::get_if<FixedSize>(&m)) {
      // Withholding the offer on a fixed axis makes the content use its ideal length there, so a
      // text fixed horizontally is not wrapped to the room available.
      return measure(node, layers - 1,
                     Proposal{fixed->horizontal ? std::nullopt : p.width, fixed->vertical ? std::nullopt : p.height},
                     outer);
    }
    if (auto* ratio = std::get_if<AspectRatio>(&m)) return aspectSize(node, layers - 1, *ratio, p, outer);
    // The other modifiers do not affect size. Backgrounds, overlays and offsets are dealt with in
    // place(), so they never push neighbours away.
    return measure(node, layers - 1, p, outer);
  }

  static Proposal flexibleOffer(const FlexibleFrame& f, Proposal p) {
    return Proposal{clampOffer(p.width, f.minWidth, f.idealWidth, f.maxWidth),
                    clampOffer(p.height, f.minHeight, f.idealHeight, f.maxHeight)};
  }

  // The largest size of the content's (or the given) ratio inside the offer (fit), or the
  // smallest that covers it (fill).
  Size aspectSize(const Node& node, std::size_t layers, const AspectRatio& a, Proposal p, const TextStyle& outer) {
    // A missing, zero or negative ratio is replaced by that of the content's ideal size: 200 by
    // 100 gives 2. If that has no height, or the result is unusable, the ratio becomes 1 so that
    // the divisions below stay valid.
    double ratio = a.ratio.value_or(0);
    if (ratio <= 0) {
      const Size ideal = measure(node, layers, Proposal{}, outer);
      ratio = ideal.height > 0 ? ideal.width / ideal.height : 1;
    }
    if (ratio <= 0 || !std::isfinite(ratio)) ratio = 1;
    if (!p.width && !p.height) return measure(node, layers, Proposal{}, outer);
    // With one length offered the other follows from the ratio: height 50 at ratio 2 gives 100 by
    // 50.
    if (!p.width) return Size{*p.height * ratio, *p.height};
    if (!p.height) return Size{*p.width, *p.width / ratio};
    const double byWidth = *p.width / ratio;  // the height that the full width gives
    // For an offer of 100 by 50 and ratio 1, the full width would need a height of 100. Fit finds
    // that too high and takes 50 by 50; fill accepts it and takes 100 by 100, beyond the offer.
    // The content is not asked, and place() hands it this rectangle unchanged.
    const bool widthLimits = a.mode == ContentMode::fit ? byWidth <= *p.height : byWidth >= *p.height;
    return widthLimits ? Size{*p.width, byWidth} : Size{*p.height * ratio, *p.height};
  }

  Size measureContent(const Node& node, Proposal p, const TextStyle& outer) {
    const TextStyle style = styleOf(node, 0, outer);
    auto greedy = [&] { return Size{p.width.value_or(kUnspecifiedLength), p.height.value_or(kUnspecifiedLength)}; };
    if (auto* stack = std::get_if<StackContent>(&node.content)) {
      // A depth stack offers every child the full proposal and is as wide as its widest and as
      // high as its highest child, which may be two different ones.
      if (stack->kind == StackKind::depth) {
        Size total;
        for (const auto& child : node.children) {
          if (takesNoRoom(child)) continue;
          const Size s = measure(child, child.modifiers.size(), p, style);
          total = Size{std::max(total.width, s.width), std::max(total.height, s.height)};
        }
        return total;
      }
      return planStack(node, *stack, p, style).total;
    }
    if (auto* text = std::get_if<TextContent>(&node.content)) {
      Font font = style.font;
      if (style.bold) font.bold = true;
      std::optional<double> width = p.width;
      // A stack testing flexibility offers infinity; for text that means no wrapping, so it is
      // passed on as no width limit.
      if (width && !std::isfinite(*width)) width.reset();
      return measureText(text->text, font, width, style.lineLimit);
    }
    if (auto* image = std::get_if<ImageContent>(&node.content)) {
      Size natural = image->image.size();
      // A symbol named by the system scales with the surrounding font instead of its pixel size:
      // font size 20 gives a square of 24.
      if (!image->systemName.empty()) natural = Size{style.font.size * 1.2, style.font.size * 1.2};
      // Looks through all the node's modifiers, since the content is measured as layer 0 and does
      // not see them otherwise. A resizable image takes each offered length separately, so its
      // proportions hold only if an aspect ratio modifier sets the offer.
      const bool resizable = std::any_of(node.modifiers.begin(), node.modifiers.end(),
                                         [](const Modifier& m) { return std::holds_alternative<Resizable>(m); });
      if (!resizable) return natural;
      return Size{p.width.value_or(natural.width), p.height.value_or(natural.height)};
    }
    if (node.is<ButtonContent>() || node.is<SubviewContent>()) {
      if (node.children.empty()) return Size{};
      const auto& child = node.children.front();
      return measure(child, child.modifiers.size(), p, style);
    }
    // Outside a vertical or horizontal stack a spacer takes all it is offered and has no minimum;
    // the minimum is applied in planStack().
    if (node.is<SpacerContent>()) return Size{p.width.value_or(0), p.height.value_or(0)};
    if (auto* scroll = std::get_if<ScrollContent>(&node.content)) {
      const bool vertical = scroll->axis == Axis::vertical;
      // A scroll view with a length offered along its axis fills it, whatever its content needs.
      // Only without one does it take the content's ideal length. The test is whether a length is
      // present, so an offer of 0 counts.
      if (along(p, vertical) || node.children.empty()) return greedy();
      const auto& child = node.children.front();
      const Size c = measure(child, child.modifiers.size(), idealAlong(across(p, vertical), vertical), style);
      return sizeOf(along(c, vertical), across(p, vertical).value_or(across(c, vertical)), vertical);
    }
    if (node.is<ProgressContent>()) return Size{kProgressIndicatorSide, kProgressIndicatorSide};
    if (node.is<EmptyContent>()) return Size{};
    return greedy();  // shapes, colours, readers, widgets
  }

  // A vertical or horizontal stack's children: the least flexible are offered their share first.
  StackPlan planStack(const Node& node, const StackContent& stack, Proposal p, const TextStyle& style) {
    const bool vertical = stack.kind == StackKind::vertical;
    StackPlan plan;
    plan.spacing = stack.spacing.value_or(kDefaultSpacing);
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      if (!takesNoRoom(node.children[i])) plan.items.push_back(i);
    }
    const std::size_t n = plan.items.size();
    plan.sizes.resize(n);
    // Must come before the gap count below: n - 1 on an unsigned zero would wrap to a huge number.
    if (n == 0) return plan;
    const double spacing = plan.spacing * static_cast<double>(n - 1);
    const auto cross = across(p, vertical);
    const auto main = along(p, vertical);

    auto offer = [&](std::size_t item, std::optional<double> length) {
      const Node& child = node.children[plan.items[item]];
      // A spacer reports no thickness, so it cannot widen the stack across its axis, and never
      // goes below its minimum along it, even when offered 0.
      if (child.is<SpacerContent>()) {
        const double min = child.as<SpacerContent>().minLength.value_or(kDefaultSpacing);
        const Size s = measure(child, child.modifiers.size(), axes(length, 0.0, vertical), style);
        return sizeOf(std::max(min, length ? along(s, vertical) : min), 0, vertical);
      }
      return measure(child, child.modifiers.size(), axes(length, cross, vertical), style);
    };

    // With no length to share out, each child takes its ideal length.
    if (!main) {
      for (std::size_t k = 0; k < n; ++k) plan.sizes[k] = offer(k, std::nullopt);
    } else {
      std::vector<double> flexibility(n);
      for (std::size_t k = 0; k < n; ++k) {
        // Flexibility is the difference between a child's length when offered everything and when
        // offered nothing: 0 for a fixed frame, infinite for a spacer.
        flexibility[k] = along(offer(k, kInfinity), vertical) - along(offer(k, 0.0), vertical);
      }
      std::vector<std::size_t> order(n);
      std::iota(order.begin(), order.end(), 0);
      // The stable sort keeps children of equal flexibility in tree order, so the result does not
      // vary between runs.
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return flexibility[a] < flexibility[b]; });
      double remaining = std::max(0.0, *main - spacing);
      for (std::size_t k = 0; k < n; ++k) {
        // Each child is offered an equal part of what is left, and what it does not use goes to
        // those after it. With 100 to share among a fixed 20 and two flexible children, the first
        // offer is 33.3, the fixed child takes 20, and the others get 40 each. A child that takes
        // more than its part can make the rest negative, hence the lower limit.
        const double share = std::max(0.0, remaining / static_cast<double>(n - k));
        plan.sizes[order[k]] = offer(order[k], share);
        remaining -= along(plan.sizes[order[k]], vertical);
      }
    }
    // Starts from the gaps, so the total can exceed the offer when children refuse to shrink.
    double length = spacing, thickness = 0;
    for (const auto& s : plan.sizes) {
      length += along(s, vertical);
      thickness = std::max(thickness, across(s, vertical));
    }
    plan.total = sizeOf(length, thickness, vertical);
    return plan;
  }

  Rect extendIntoSafeArea(Rect r, Edges edges) const {
    constexpr double kTouching = 0.5;
    // Only an edge that lies on the safe area's edge, within half a unit of rounding, is extended;
    // a view further inside stays as it is.
    if (edges.contains(Edge::top) && std::abs(r.y - safe_.y) < kTouching) {
      // Moving the origin up and growing the height by the same amount leaves the bottom edge in
      // place, so the bottom test below still holds. The leading edge works the same way.
      r.y -= insets_.top;
      r.height += insets_.top;
    }
    if (edges.contains(Edge::leading) && std::abs(r.x - safe_.x) < kTouching) {
      r.x -= insets_.leading;
      r.width += insets_.leading;
    }
    if (edges.contains(Edge::bottom) && std::abs(r.maxY() - safe_.maxY()) < kTouching) r.height += insets_.bottom;
    if (edges.contains(Edge::trailing) && std::abs(r.maxX() - safe_.maxX()) < kTouching) r.width += insets_.trailing;
    return r;
  }

  // The container's size is the offer, but the result keeps its own size and may be smaller or
  // larger than the container.
  void placeAligned(Node& node, std::size_t layers, const Rect& container, Alignment alignment,
                    const TextStyle& outer) {
    const Size s = measure(node, layers, Proposal{container.width, container.height}, outer);
    place(node, layers, aligned(container, s, alignment), outer);
  }

  void placeDecoration(Node& decoration, const Rect& container, Alignment alignment, const TextStyle& style) {
    placeAligned(decoration, decoration.modifiers.size(), container, alignment, style);
  }

  void place(Node& node, std::size_t layers, Rect rect, const TextStyle& outer) {
    // There is one frame per modifier plus one for the content: index 0 is the bare content and
    // the last is the node with all modifiers. The list is rebuilt only when its length no longer
    // fits; otherwise the recursion overwrites it entry by entry.
    if (node.frames.size() != node.modifiers.size() + 1) node.frames.assign(node.modifiers.size() + 1, Rect{});
    node.frames[layers] = rect;
    if (layers == 0) {
      placeContent(node, rect, outer);
      return;
    }
    auto& m = node.modifiers[layers - 1];
    if (auto* padding = std::get_if<Padding>(&m)) {
      const auto e = paddingInsets(*padding);
      const Rect inner{rect.x + e.leading, rect.y + e.top, std::max(0.0, rect.width - e.leading - e.trailing),
                       std::max(0.0, rect.height - e.top - e.bottom)};
      placeAligned(node, layers - 1, inner, Alignment::center(), outer);
    } else if (auto* frame = std::get_if<Frame>(&m)) {
      const Size s = measure(node, layers - 1, Proposal{rect.width, rect.height}, outer);
      place(node, layers - 1, aligned(rect, s, frame->alignment), outer);
    } else if (auto* f = std::get_if<FlexibleFrame>(&m)) {
      const Size s = measure(node, layers - 1, flexibleOffer(*f, Proposal{rect.width, rect.height}), outer);
      place(node, layers - 1, aligned(rect, s, f->alignment), outer);
    } else if (auto* fixed = std::get_if<FixedSize>(&m)) {
      // Must withhold the same axes as measureLayer(), or the content would be squeezed to the
      // rectangle instead of keeping its ideal size.
      const Size s = measure(node, layers - 1,
                             Proposal{fixed->horizontal ? std::nullopt : std::optional<double>(rect.width),
                                      fixed->vertical ? std::nullopt : std::optional<double>(rect.height)},
                             outer);
      place(node, layers - 1, aligned(rect, s, Alignment::center()), outer);
    } else if (auto* background = std::get_if<Background>(&m)) {
      place(node, layers - 1, rect, outer);
      if (background->content) {
        // The decoration is measured against the finished rectangle and cannot change the node's
        // size. Its style starts at the modifiers outside this one: a font applied after the
        // background reaches it, one applied before does not.
        placeDecoration(*background->content, extendIntoSafeArea(rect, background->ignoresSafeAreaEdges),
                        background->alignment, styleOf(node, layers, outer));
      }
    } else if (auto* overlay = std::get_if<Overlay>(&m)) {
      place(node, layers - 1, rect, outer);
      if (overlay->content) {
        placeDecoration(*overlay->content, rect, overlay->alignment, styleOf(node, layers, outer));
      }
    } else if (auto* ignores = std::get_if<IgnoresSafeArea>(&m)) {
      const Rect extended = extendIntoSafeArea(rect, ignores->edges);
      // Replaces the frame stored above with the extended one, and the content is measured anew
      // because it now has more room.
      node.frames[layers] = extended;
      placeAligned(node, layers - 1, extended, Alignment::center(), outer);
    } else if (auto* offset = std::get_if<Offset>(&m)) {
      // Only the inner layers move; this layer's own frame stays put, so what surrounds the node
      // is laid out as if there were no offset.
      place(node, layers - 1, Rect{rect.x + offset->x, rect.y + offset->y, rect.width, rect.height}, outer);
    } else {
      place(node, layers - 1, rect, outer);
    }
  }

  void placeContent(Node& node, const Rect& rect, const TextStyle& outer) {
    const TextStyle style = styleOf(node, 0, outer);
    if (auto* stack = std::get_if<StackContent>(&node.content)) {
      if (stack->kind == StackKind::depth) {
        for (auto& child : node.children) {
          if (!takesNoRoom(child)) placeAligned(child, child.modifiers.size(), rect, stack->alignment, style);
        }
      } else {
        placeStack(node, *stack, rect, style);
      }
    } else if (node.is<ButtonContent>() || node.is<SubviewContent>()) {
      if (!node.children.empty()) {
        placeAligned(node.children.front(), node.children.front().modifiers.size(), rect, Alignment::center(), style);
      }
    } else if (auto* scroll = std::get_if<ScrollContent>(&node.content)) {
      if (node.children.empty()) return;
      const bool vertical = scroll->axis == Axis::vertical;
      auto& child = node.children.front();
      // Offers the same as measuring does: the visible thickness across and no limit along the
      // axis, so the content may be longer than the rectangle.
      const Size c = measure(child, child.modifiers.size(),
                             idealAlong(across(rect.size(), vertical), vertical), style);
      // The content starts at the top (or leading) edge and is centred across.
      const double crossRoom = across(rect.size(), vertical) - across(c, vertical);
      const Rect at = vertical ? Rect{rect.x + crossRoom / 2, rect.y, c.width, c.height}
                               : Rect{rect.x, rect.y + crossRoom / 2, c.width, c.height};
      place(child, child.modifiers.size(), at, style);
    } else if (node.is<GeometryContent>()) {
      // The callback runs only here, once the reader's final size is known; measuring treats a
      // reader as filling its offer. It may replace the node's children.
      readerContent_(node, GeometryProxy{rect.size(), insets_});
      // Sizes are stored by node address, and new children may reuse old addresses, so keeping the
      // entries could return sizes of nodes that are gone.
      cache_.clear();  // the tree below changed
      if (node.children.empty()) return;
      auto& child = node.children.front();
      const Size c = measure(child, child.modifiers.size(), Proposal{rect.width, rect.height}, style);
      // A reader's content sits at the top leading corner, unlike the centred content of buttons
      // and sub-views.
      place(child, child.modifiers.size(), Rect{rect.x, rect.y, c.width, c.height}, style);
    }
  }

  void placeStack(Node& node, const StackContent& stack, const Rect& rect, const TextStyle& style) {
    const bool vertical = stack.kind == StackKind::vertical;
    // Planned again with the final rectangle, which can differ from the offer the stack was
    // measured with. Room left over is not spread out: the children are packed from the top or
    // leading edge.
    const StackPlan plan = planStack(node, stack, Proposal{rect.width, rect.height}, style);
    double at = vertical ? rect.y : rect.x;
    for (std::size_t k = 0; k < plan.items.size(); ++k) {
      Node& child = node.children[plan.items[k]];
      // The plan holds its own sizes, so a geometry reader inside a child can clear the cache
      // without disturbing the loop.
      const Size s = plan.sizes[k];
      Rect r;
      if (vertical) {
        r = Rect{rect.x + offsetFor(stack.alignment.horizontal, rect.width - s.width), at, s.width, s.height};
      } else {
        r = Rect{at, rect.y + offsetFor(stack.alignment.vertical, rect.height - s.height), s.width, s.height};
      }
      place(child, child.modifiers.size(), r, style);
      at += along(s, vertical) + plan.spacing;
    }
  }

  Size window_;
  EdgeInsets insets_;
  Rect safe_;
  const ReaderContent& readerContent_;
  // Valid for one run only, and only while nodes stay at their addresses.
  std::map<std::tuple<const Node*, std::size_t, double, double>, Size> cache_;
};

}  // namespace

// Each call starts with an empty cache and leaves its result in the tree itself: the nodes'
// frames, and the children that the callback gives to readers.
void layoutTree(Node& root, Size window, EdgeInsets safeArea, const ReaderContent& readerContent) {
  Layouter(window, safeArea, readerContent).run(root);
}

}  // namespace zorvan::platform::ui
