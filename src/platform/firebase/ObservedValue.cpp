/*
 * Applies put and patch events to a JSON tree held in memory. apply parses and checks the event,
 * split cuts its path into keys, and put walks down those keys to replace or remove one value. A
 * patch runs in two passes, first checking its children and then calling put for each, so a
 * refusal comes before the tree is touched. The keys are views into the parsed event's strings,
 * which must stay alive until the walk is over.
 */
#include "platform/firebase/ObservedValue.h"

#include <vector>

#include "platform/json/BoundedJson.h"

namespace zorvan::platform {

namespace {

using Segments = std::vector<std::string_view>;

// Appends the keys of a relative path ("/a/b", "a/b", "/"), refusing one that is too long or
// has too many keys before anything else is done with it.
bool split(std::string_view path, Segments& into, std::string* problem) {
  std::size_t start = 0;
  // Empty pieces are skipped, so "/a//b/" gives the keys a and b, and "/" gives none. The <= lets
  // an empty rest run one harmless round, after which start lies past the size and the loop ends.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      if (end - start > ObservedValue::kMaxKeyBytes) {
        if (problem) *problem = "a key of the event's path is longer than " + std::to_string(ObservedValue::kMaxKeyBytes) + " bytes";
        return false;
      }
      // For a patch, into already holds the keys of the event's path when the child's key is
      // split, so the limit covers both together: 30 keys in the path leave room for 2 in the
      // child.
      if (into.size() == ObservedValue::kMaxPathSegments) {
        if (problem) *problem = "the event's path has more than " + std::to_string(ObservedValue::kMaxPathSegments) + " keys";
        return false;
      }
      into.push_back(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return true;
}

std::string keyOf(std::string_view segment) { return std::string(segment); }

}  // namespace

ObservedValue::Outcome ObservedValue::apply(std::string_view eventName, std::string_view data, std::string* problem) {
  const bool isPut = eventName == "put";
  if (!isPut && eventName != "patch") return Outcome::ignored;
  JsonError jsonError;
  auto body = parseJson(data, &jsonError);
  if (!body) {
    if (problem) *problem = "the event's data is refused: " + jsonError.message();
    return Outcome::refused;
  }
  if (!body->is_object() || !body->contains("path") || !(*body)["path"].is_string() || !body->contains("data")) {
    if (problem) *problem = "the event has no path and data";
    return Outcome::refused;
  }
  // This copy owns the text that the segments point into, so it has to live until put has
  // returned.
  const std::string path = (*body)["path"].get<std::string>();
  Value& changes = (*body)["data"];
  if (isPut) {
    Segments segments;
    if (!split(path, segments, problem)) return Outcome::refused;
    return put(segments, std::move(changes), problem);
  }
  if (!changes.is_object()) {
    if (problem) *problem = "a patch whose data is no object";
    return Outcome::refused;
  }
  // Every child is checked before the first is applied: a refused patch changes nothing.
  std::vector<Segments> paths;
  paths.reserve(changes.size());
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    Segments segments;
    if (!split(path, segments, problem) || !split(it.key(), segments, problem)) return Outcome::refused;
    if (segments.empty()) {
      if (problem) *problem = "a patch of the location itself";
      return Outcome::refused;
    }
    // Each key of the path uses up one level, so the child may nest only as deep as what is left
    // of kMaxNestingDepth.
    if (!withinNestingLimit(it.value(), kMaxNestingDepth - static_cast<int>(segments.size()))) {
      if (problem) *problem = "a patch nests deeper than " + std::to_string(kMaxNestingDepth) + " levels";
      return Outcome::refused;
    }
    paths.push_back(std::move(segments));
  }
  Outcome outcome = Outcome::unchanged;
  std::size_t index = 0;
  // Both passes walk the object in the same order, so index pairs each child with its path. Moving
  // a value out leaves its key in place, which keeps the views in paths valid.
  for (auto it = changes.begin(); it != changes.end(); ++it, ++index) {
    if (put(paths[index], std::move(it.value()), nullptr) == Outcome::changed) outcome = Outcome::changed;
  }
  return outcome;
}

ObservedValue::Outcome ObservedValue::put(const Segments& segments, Value data, std::string* problem) {
  if (!withinNestingLimit(data, kMaxNestingDepth - static_cast<int>(segments.size()))) {
    if (problem) *problem = "the event's data nests deeper than " + std::to_string(kMaxNestingDepth) + " levels";
    return Outcome::refused;
  }
  // Done before any comparison, so that putting an empty object takes the same way as putting
  // null, a removal.
  if (data.is_object() && data.empty()) data = nullptr;
  Value& root = *value_;
  if (segments.empty()) {
    if (root == data) return Outcome::unchanged;
    root = std::move(data);
    return Outcome::changed;
  }
  const bool removal = data.is_null();
  // levels[i] holds the key segments[i]; object members stay where they are as others are added.
  std::vector<Value*> levels;
  levels.reserve(segments.size());
  Value* node = &root;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // A text, number or null in the way is replaced by an object when something is written below
    // it. For a removal it means that nothing exists below, so the tree stays as it is.
    if (!node->is_object()) {
      if (removal) return Outcome::unchanged;
      *node = Value::object();
    }
    levels.push_back(node);
    if (i + 1 == segments.size()) break;
    auto it = node->find(keyOf(segments[i]));
    if (it == node->end()) {
      if (removal) return Outcome::unchanged;
      node = &(*node)[keyOf(segments[i])];
    } else {
      node = &*it;
    }
  }
  const std::string last = keyOf(segments.back());
  if (!removal) {
    auto it = node->find(last);
    if (it != node->end() && *it == data) return Outcome::unchanged;
    (*node)[last] = std::move(data);
    return Outcome::changed;
  }
  auto it = node->find(last);
  if (it == node->end()) return Outcome::unchanged;
  node->erase(it);
  // Removing a/b/c from {"a":{"b":{"c":1}}} empties b, which is erased from a, and then a, which
  // is erased from the root. The loop stops at the first level that still has members. The root
  // has no parent, so it becomes null on its own below.
  for (std::size_t i = levels.size() - 1; i > 0 && levels[i]->empty(); --i) levels[i - 1]->erase(keyOf(segments[i - 1]));
  if (root.is_object() && root.empty()) root = nullptr;
  return Outcome::changed;
}

}  // namespace zorvan::platform
