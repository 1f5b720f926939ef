/*
 * Plain value types for layout: sizes, rectangles, insets, edge sets and alignments, with no
 * checks on the values put in them. Comparison is member by member, so coordinates are equal only
 * when exactly equal. Edges keeps a set of sides in one byte, one bit for each Edge, and single
 * edges combine into a set through the | operators.
 */
#pragma once

#include <cstdint>
#include <limits>

namespace zorvan::platform {

// No limit, as a frame's maximum width or height.
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  Size size() const { return Size{width, height}; }
  bool operator==(const Rect&) const = default;
};

struct EdgeInsets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;
  bool operator==(const EdgeInsets&) const = default;
};

enum class Axis { horizontal, vertical };

// Each value is a separate bit, so a set is held as a sum: top and bottom give 1 + 4 = 5. A new
// edge needs the next free bit and a change to Edges::all().
enum class Edge : std::uint8_t { top = 1, leading = 2, bottom = 4, trailing = 8 };

// A set of edges.
struct Edges {
  std::uint8_t bits = 0;

  constexpr Edges() = default;
  constexpr Edges(Edge edge) : bits(static_cast<std::uint8_t>(edge)) {}  // NOLINT: one edge is a set
  static constexpr Edges all() { return fromBits(15); }
  static constexpr Edges horizontal() { return fromBits(2 | 8); }
  static constexpr Edges vertical() { return fromBits(1 | 4); }
  static constexpr Edges none() { return fromBits(0); }
  static constexpr Edges fromBits(std::uint8_t b) {
    Edges e;
    e.bits = b;
    return e;
  }
  constexpr bool contains(Edge edge) const { return (bits & static_cast<std::uint8_t>(edge)) != 0; }
  constexpr Edges operator|(Edges other) const { return fromBits(bits | other.bits); }
  constexpr bool operator==(const Edges&) const = default;
};

// An enum class has no built-in |, and the member operator needs an Edges on its left; this lets
// Edge::top | Edge::leading give the set 3.
constexpr Edges operator|(Edge a, Edge b) { return Edges(a) | Edges(b); }

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

struct Alignment {
  HorizontalAlignment horizontal = HorizontalAlignment::center;
  VerticalAlignment vertical = VerticalAlignment::center;

  static constexpr Alignment center() { return {}; }
  static constexpr Alignment leading() { return {HorizontalAlignment::leading, VerticalAlignment::center}; }
  static constexpr Alignment trailing() { return {HorizontalAlignment::trailing, VerticalAlignment::center}; }
  static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
  static constexpr Alignment topLeading() { return {HorizontalAlignment::leading, VerticalAlignment::top}; }
  bool operator==(const Alignment&) const = default;
};

}  // namespace zorvan::platform
