#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zorvan/Value.h>

namespace zorvan::platform {

// The value at an observed database location, kept up to date in place from the event stream's
// "put" and "patch" events ({"path": "/rel", "data": ...}, the path relative to the location).
// Everything is bounded before anything recursive runs: the event's text, its path (segments and
// their length) and how deep the data would sit in the value. The database holds no empty objects:
// a removal also removes the parents it leaves empty, and an empty value is null.
class ObservedValue {
 public:
  // The database's own limits: a tree 32 levels deep, keys of at most 768 bytes.
  static constexpr std::size_t kMaxPathSegments = 32;
  static constexpr std::size_t kMaxKeyBytes = 768;

  enum class Outcome { changed, unchanged, refused, ignored };

  // Applies one event: "put" replaces the value at its path (null removes it), "patch" replaces
  // each named child below its path. Other events are ignored. A refused event changes nothing
  // and, when `problem` is given, says why (never quoting the event).
  Outcome apply(std::string_view eventName, std::string_view data, std::string* problem = nullptr);

  // The value now: null while the location holds nothing. Read it on the thread that applies the
  // events; it is changed in place by the next event.
  const std::optional<Value>& value() const { return value_; }

 private:
  Outcome put(const std::vector<std::string_view>& segments, Value data, std::string* problem);

  // Held as an optional so that it is handed out by reference as it stands.
  std::optional<Value> value_ = Value();
};

}  // namespace zorvan::platform
