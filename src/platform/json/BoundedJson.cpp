#include "platform/json/BoundedJson.h"

#include <cstring>
#include <utility>
#include <vector>

namespace zorvan::platform {

namespace {

// Builds the value while nlohmann's (non-recursive) parser reads, and stops the parse as soon as
// an array or object would open one level too deep.
class BoundedBuilder : public nlohmann::json_sax<Value> {
 public:
  explicit BoundedBuilder(Value& root) : root_(root) {}

  bool null() override { return add(nullptr); }
  bool boolean(bool value) override { return add(value); }
  bool number_integer(number_integer_t value) override { return add(value); }
  bool number_unsigned(number_unsigned_t value) override { return add(value); }
  bool number_float(number_float_t value, const string_t&) override { return add(value); }
  bool string(string_t& value) override { return add(std::move(value)); }
  bool binary(binary_t& value) override { return add(Value::binary(std::move(value))); }

  bool start_object(std::size_t) override { return open(Value::object()); }
  bool key(string_t& name) override {
    key_ = std::move(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Value::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    errorPosition_ = position;
    return false;
  }

  bool tooDeep() const { return tooDeep_; }
  std::size_t errorPosition() const { return errorPosition_; }

 private:
  Value* place(Value&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Value& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Value& slot = parent[key_];
    slot = std::move(value);
    return &slot;
  }

  bool add(Value&& value) {
    place(std::move(value));
    return true;
  }

  bool open(Value&& container) {
    if (stack_.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
      tooDeep_ = true;
      return false;
    }
    stack_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  Value& root_;
  std::vector<Value*> stack_;
  string_t key_;
  bool tooDeep_ = false;
  std::size_t errorPosition_ = 0;
};

// Where the nesting first goes past the limit: the byte offset of the bracket that opens one
// level too many. Only run on a text already refused as too deep.
std::size_t tooDeepPosition(std::string_view text) {
  int depth = 0;
  return scanJsonBrackets(text, 0, [&](std::size_t, char c) {
    return c == ']' || c == '}' ? (--depth, true) : ++depth <= kMaxNestingDepth;
  });
}

std::optional<Value> refuse(JsonError* error, JsonErrorKind kind, std::size_t position) {
  if (error) *error = JsonError{kind, position};
  return std::nullopt;
}

}  // namespace

std::string JsonError::message() const {
  const std::string at = " at byte " + std::to_string(position);
  switch (kind) {
    case JsonErrorKind::tooLarge:
      return "JSON text larger than allowed" + at;
    case JsonErrorKind::tooDeep:
      return "JSON nested deeper than " + std::to_string(kMaxNestingDepth) + " levels" + at;
    case JsonErrorKind::malformed:
      break;
  }
  return "malformed JSON" + at;
}

std::optional<Value> parseJson(std::string_view text, JsonError* error, std::size_t maxBytes) {
  if (text.size() > maxBytes) return refuse(error, JsonErrorKind::tooLarge, maxBytes);
  // The JSON reader takes a NUL byte for the end of the text: whatever follows would be ignored.
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    return refuse(error, JsonErrorKind::malformed, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
  }
  Value root;
  BoundedBuilder builder(root);
  bool ok = false;
  try {
    ok = Value::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  } catch (const std::exception&) {
    ok = false;  // out of memory or a number the builder could not hold: refused like bad input
  }
  if (ok) return root;
  if (builder.tooDeep()) return refuse(error, JsonErrorKind::tooDeep, tooDeepPosition(text));
  return refuse(error, JsonErrorKind::malformed, builder.errorPosition());
}

bool withinNestingLimit(const Value& value, int maxDepth) {
  std::vector<std::pair<const Value*, int>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [current, depth] = pending.back();
    pending.pop_back();
    if (!current->is_structured()) continue;
    if (depth >= maxDepth) return false;
    for (const auto& item : *current) {
      if (item.is_structured()) pending.emplace_back(&item, depth + 1);
    }
  }
  return true;
}

}  // namespace zorvan::platform
