/*
 * Turns builder calls into Node values, each holding one content alternative and its children.
 * Every builder here ends in make(), which moves its arguments in and leaves modifiers and frames
 * empty: modifiers are chained on afterwards and the layout pass writes the frames. Fields that
 * rendering fills, such as a widget's instance or a button's style name, start out empty.
 */
#include "platform/ui/Node.h"

namespace zorvan::platform::ui {

namespace {

Node make(Content content, std::vector<Node> children = {}) {
  Node node;
  node.content = std::move(content);
  node.children = std::move(children);
  return node;
}

}  // namespace

// Shared because Background holds its content by pointer: Node is only forward-declared where the
// modifiers are defined.
std::shared_ptr<Node> Node::colorNode(ViewColor color) {
  return std::make_shared<Node>(make(ColorContent{std::move(color)}));
}

Node vstack(std::vector<Node> children, HorizontalAlignment alignment, std::optional<double> spacing) {
  // The caller chooses only the alignment across the stack; the half along its length is fixed to
  // center.
  return make(StackContent{StackKind::vertical, Alignment{alignment, VerticalAlignment::center}, spacing},
              std::move(children));
}

Node hstack(std::vector<Node> children, VerticalAlignment alignment, std::optional<double> spacing) {
  return make(StackContent{StackKind::horizontal, Alignment{HorizontalAlignment::center, alignment}, spacing},
              std::move(children));
}

Node zstack(std::vector<Node> children, Alignment alignment) {
  return make(StackContent{StackKind::depth, alignment, std::nullopt}, std::move(children));
}

Node text(std::string value) { return make(TextContent{std::move(value), {}}); }

// The key goes in twice: as the text until rendering looks it up, and as the key, which
// identifierOf() answers when the node has no Identity modifier.
Node localizedText(std::string key) { return make(TextContent{key, key}); }

Node image(Image picture) { return make(ImageContent{std::move(picture), {}}); }

Node systemImage(std::string name) { return make(ImageContent{Image{}, std::move(name)}); }

Node button(std::function<void()> action, Node label) {
  // Filled with push_back because a braced initializer list would copy the label and its whole
  // subtree.
  std::vector<Node> children;
  children.push_back(std::move(label));
  return make(ButtonContent{std::move(action), {}}, std::move(children));
}

Node button(std::string title, std::function<void()> action) { return button(std::move(action), text(std::move(title))); }

Node spacer(std::optional<double> minLength) { return make(SpacerContent{minLength}); }

Node fill(Shape shape, std::optional<ViewColor> color) {
  return make(ShapeContent{std::move(shape), ShapeContent::Drawing::fill, std::move(color), {}});
}

Node stroke(Shape shape, std::optional<ViewColor> color, StrokeStyle style) {
  return make(ShapeContent{std::move(shape), ShapeContent::Drawing::stroke, std::move(color), std::move(style)});
}

Node color(ViewColor value) { return make(ColorContent{std::move(value)}); }

Node scrollView(Node content, Axis axis, bool showsIndicators) {
  std::vector<Node> children;
  children.push_back(std::move(content));
  return make(ScrollContent{axis, showsIndicators}, std::move(children));
}

Node geometryReader(std::function<Node(const GeometryProxy&)> content) {
  return make(GeometryContent{std::move(content), {}});
}

Node progressView() { return make(ProgressContent{}); }

Node widget(std::shared_ptr<const WidgetRepresentable> representable) {
  return make(WidgetContent{std::move(representable), nullptr, nullptr});
}

Node empty() { return make(EmptyContent{}); }

}  // namespace zorvan::platform::ui
