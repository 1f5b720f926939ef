/*
 * Holds the value types that say what to draw: points, outlines, stroke settings and a shape
 * tagged by its kind. The static factories set the kind and the fields that kind needs, and leave
 * the rest at their defaults. A custom shape carries a callback, which pathIn runs afresh with the
 * rectangle on each call.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace zorvan::platform::ui {

using platform::Rect;

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

// An outline as moves and straight lines; enough for the library's separators.
struct Path {
  struct Element {
    enum class Kind { move, line } kind;
    Point point;
    bool operator==(const Element&) const = default;
  };
  // Order matters: a line starts at the point of the element before it, and two paths are equal
  // only when their elements match one by one.
  std::vector<Element> elements;

  void moveTo(Point p) { elements.push_back({Element::Kind::move, p}); }
  void addLineTo(Point p) { elements.push_back({Element::Kind::line, p}); }
  bool operator==(const Path&) const = default;
};

enum class CornerStyle { circular, continuous };
enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

struct StrokeStyle {
  double lineWidth = 1;
  LineCap lineCap = LineCap::butt;
  LineJoin lineJoin = LineJoin::miter;
  double miterLimit = 10;
  std::vector<double> dash;
  double dashPhase = 0;
  bool operator==(const StrokeStyle&) const = default;
};

// A shape that fills or strokes the rectangle it is given.
struct Shape {
  enum class Kind { rectangle, roundedRectangle, capsule, circle, custom };
  Kind kind = Kind::rectangle;
  double cornerWidth = 0;
  double cornerHeight = 0;
  CornerStyle cornerStyle = CornerStyle::circular;
  std::string name;                       // a custom shape's type name
  std::function<Path(const Rect&)> path;  // a custom shape's outline

  static Shape rectangle() { return Shape{}; }
  static Shape roundedRectangle(double cornerRadius, CornerStyle style = CornerStyle::circular) {
    // One radius serves both axes: 8 gives cornerWidth 8 and cornerHeight 8.
    return roundedRectangle(cornerRadius, cornerRadius, style);
  }
  static Shape roundedRectangle(double cornerWidth, double cornerHeight, CornerStyle style) {
    Shape s;
    s.kind = Kind::roundedRectangle;
    s.cornerWidth = cornerWidth;
    s.cornerHeight = cornerHeight;
    s.cornerStyle = style;
    return s;
  }
  static Shape capsule() {
    Shape s;
    s.kind = Kind::capsule;
    return s;
  }
  static Shape circle() {
    Shape s;
    s.kind = Kind::circle;
    return s;
  }
  static Shape custom(std::string name, std::function<Path(const Rect&)> path) {
    Shape s;
    s.kind = Kind::custom;
    s.name = std::move(name);
    s.path = std::move(path);
    return s;
  }

  // The factories for built-in kinds leave `path` unset, so those shapes give an empty outline.
  // Calling an unset std::function would throw.
  Path pathIn(const Rect& rect) const { return path ? path(rect) : Path{}; }

  // Same kind, corners and name (a custom outline cannot be compared).
  bool sameAs(const Shape& other) const {
    // The name is what tells two custom shapes apart here, so different outlines need different
    // names.
    return kind == other.kind && cornerWidth == other.cornerWidth && cornerHeight == other.cornerHeight &&
           cornerStyle == other.cornerStyle && name == other.name;
  }
};

}  // namespace zorvan::platform::ui
