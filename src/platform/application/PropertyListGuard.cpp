/*
 * Inspects the raw bytes of a property list before a parser builds anything from them, and returns
 * a description of the first problem or none. Binary lists are walked object by object through
 * their offset table, while other input is scanned as XML text. Both paths limit nesting and
 * refuse NUL characters in texts; the binary walk also detects cycles and bounds the total number
 * of nodes. Neither path builds a tree or recurses, so deep input cannot exhaust the stack here.
 */
#include "platform/application/PropertyListGuard.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/json/BoundedJson.h"

namespace zorvan::platform {

namespace {

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::size_t kTrailerBytes = 32;
// Nodes libplist would build, counting every path to a shared object: bounds the work of lists
// whose containers are shared many times over.
constexpr std::uint64_t kMaxNodes = 1u << 20;

// check must succeed in reading the trailer before walk runs, because the other methods depend on
// the sizes and the table offset it stores. Objects lie between the magic and tableOffset_, and
// reads of them are held to that range.
class BinaryList {
 public:
  explicit BinaryList(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::string> check() {
    // The shortest input that passes has 40 bytes, 8 of magic and 32 of trailer; this also keeps
    // the subtraction below from wrapping.
    if (bytes_.size() < kBinaryMagic.size() + kTrailerBytes) return "a truncated binary property list";
    const std::size_t trailer = bytes_.size() - kTrailerBytes;
    offsetSize_ = byte(trailer + 6);
    refSize_ = byte(trailer + 7);
    const std::uint64_t count = number(trailer + 8, 8);
    const std::uint64_t top = number(trailer + 16, 8);
    tableOffset_ = number(trailer + 24, 8);
    // The order matters: the sizes are checked before the division, and the table offset before
    // the subtraction. The division form avoids overflow and limits count by the input's length,
    // so the vector sized from it in walk stays in proportion.
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count == 0 || top >= count ||
        tableOffset_ < kBinaryMagic.size() || tableOffset_ > trailer || (trailer - tableOffset_) / offsetSize_ < count) {
      return "a binary property list with a broken trailer";
    }
    count_ = count;
    return walk(top);
  }

 private:
  struct Step {
    std::uint64_t object;
    int depth;  // containers around it
    bool leaving;
  };

  std::uint8_t byte(std::uint64_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }

  // Reads big-endian; size is at most 8, so the value fits in 64 bits. The caller makes sure that
  // the bytes exist.
  std::uint64_t number(std::uint64_t at, unsigned size) const {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) value = (value << 8) | byte(at + i);
    return value;
  }

  // The object's offset, within the object area; none when it is outside.
  std::optional<std::uint64_t> offsetOf(std::uint64_t object) const {
    // The table was found large enough for count_ entries, so this read is in range for an object
    // below count_.
    const std::uint64_t at = number(tableOffset_ + object * offsetSize_, offsetSize_);
    if (at < kBinaryMagic.size() || at >= tableOffset_) return std::nullopt;
    return at;
  }

  // The element count of a marker at `at`, and where its content starts; none when broken.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> countAt(std::uint64_t at) const {
    const std::uint8_t info = byte(at) & 0x0f;
    // A low half below 15 is the count itself: marker a3 is an array of 3 whose content starts at
    // the next byte.
    if (info != 0x0f) return std::make_pair(std::uint64_t{info}, at + 1);
    if (at + 2 > tableOffset_ || (byte(at + 1) & 0xf0) != 0x10) return std::nullopt;
    // Longer counts follow as an integer whose marker gives the size as a power of two. For af 11
    // 01 2c the size is 2 bytes, the count 300, and the content starts 4 bytes after the marker.
    const unsigned size = 1u << (byte(at + 1) & 0x0f);
    if (size > 8 || at + 2 + size > tableOffset_) return std::nullopt;
    return std::make_pair(number(at + 2, size), at + 2 + size);
  }

  bool inside(std::uint64_t start, std::uint64_t count, std::uint64_t unit) const {
    // Dividing the room left avoids the overflow that count * unit could have. countAt returns no
    // start beyond tableOffset_, so the subtraction cannot wrap.
    return count <= (tableOffset_ - start) / unit;
  }

  std::optional<std::string> walk(std::uint64_t top) {
    // Marks the containers that enclose the current object. Sharing an object between siblings is
    // allowed; meeting it again inside itself is a cycle.
    std::vector<bool> onPath(count_, false);
    std::vector<Step> pending{{top, 0, false}};
    std::uint64_t nodes = 0;
    while (!pending.empty()) {
      const Step step = pending.back();
      pending.pop_back();
      if (step.leaving) {
        onPath[step.object] = false;
        continue;
      }
      if (step.object >= count_) return "a binary property list with a reference outside it";
      if (onPath[step.object]) return "a binary property list whose object refers back to one that contains it";
      if (++nodes > kMaxNodes) return "a binary property list with too many objects";
      auto at = offsetOf(step.object);
      if (!at) return "a binary property list with an offset outside it";
      const std::uint8_t type = byte(*at) >> 4;
      if (type == 0x5 || type == 0x6 || type == 0x7) {
        if (auto problem = checkText(*at, type)) return problem;
        continue;
      }
      if (type != 0xA && type != 0xC && type != 0xD) continue;
      if (step.depth + 1 > kMaxNestingDepth) return "a binary property list nested too deep";
      auto counted = countAt(*at);
      if (!counted) return "a binary property list with a broken container";
      const auto [count, start] = *counted;
      const std::uint64_t refs = type == 0xD ? count * 2 : count;
      // The doubling above may wrap, which is defined for unsigned numbers, and refs is not used
      // before this check has passed.
      if (type == 0xD && count > UINT64_MAX / 2) return "a binary property list with a broken container";
      if (!inside(start, refs, refSize_)) return "a binary property list with a container outside it";
      // Counts what was visited and what is waiting together, so the pending list is bounded
      // before the references are pushed. The minimum keeps the subtraction from going below zero.
      if (refs > kMaxNodes - std::min<std::uint64_t>(kMaxNodes, nodes + pending.size())) {
        return "a binary property list with too many objects";
      }
      onPath[step.object] = true;
      // Pushed before the children, so it is popped after all of them and their descendants, and
      // clears the mark just then.
      pending.push_back({step.object, step.depth, true});
      // Pushing in reverse makes the first reference the next one visited.
      for (std::uint64_t i = refs; i-- > 0;) {
        pending.push_back({number(start + i * refSize_, refSize_), step.depth + 1, false});
      }
    }
    return std::nullopt;
  }

  std::optional<std::string> checkText(std::uint64_t at, std::uint8_t type) const {
    auto counted = countAt(at);
    if (!counted) return "a binary property list with a broken text";
    const auto [count, start] = *counted;
    // Type 6 is UTF-16 and counts two-byte units. A unit is zero only when both bytes are, so the
    // letter A, stored as 00 41, passes.
    const std::uint64_t unit = type == 0x6 ? 2 : 1;
    if (!inside(start, count, unit)) return "a binary property list with a text outside it";
    for (std::uint64_t i = 0; i < count; ++i) {
      bool zero = byte(start + i * unit) == 0;
      if (unit == 2) zero = zero && byte(start + i * unit + 1) == 0;
      if (zero) return "a property list with a NUL inside a text or key";
    }
    return std::nullopt;
  }

  std::string_view bytes_;
  unsigned offsetSize_ = 0;
  unsigned refSize_ = 0;
  std::uint64_t count_ = 0;
  std::uint64_t tableOffset_ = 0;
};

// An unterminated construct skips to the end of the text, which ends the scan.
std::size_t skipPast(std::string_view text, std::size_t from, std::string_view end) {
  const auto at = text.find(end, from);
  return at == std::string_view::npos ? text.size() : at + end.size();
}

// Element nesting of an XML list: the plist element and a leaf element add two levels to the
// arrays and dictionaries.
std::optional<std::string> checkXml(std::string_view text) {
  if (std::memchr(text.data(), '\0', text.size())) return "a property list with a NUL inside it";
  int depth = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '&' && i + 1 < text.size() && text[i + 1] == '#') {
      // A character reference to U+0000 would put a NUL into a text.
      std::size_t j = i + 2;
      const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
      if (hex) ++j;
      bool nonZero = false;
      for (; j < text.size() && text[j] != ';'; ++j) nonZero = nonZero || (text[j] != '0');
      // Both "&#0;" and "&#x00;" are refused, and so is a reference without digits; "&#10;" passes
      // because of its 1.
      if (!nonZero) return "a property list with a NUL inside a text or key";
      i = j;
      continue;
    }
    if (c != '<') {
      ++i;
      continue;
    }
    const std::string_view rest = text.substr(i);
    // Comments, CDATA sections and declarations are skipped whole, so tags written inside them do
    // not count. The general "<!" test has to come after the two more specific ones.
    if (rest.starts_with("<!--")) {
      i = skipPast(text, i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = skipPast(text, i + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      i = skipPast(text, i + 2, "?>");
    } else if (rest.starts_with("<!")) {
      i = skipPast(text, i + 2, ">");
    } else if (rest.starts_with("</")) {
      --depth;
      i = skipPast(text, i + 2, ">");
    } else {
      const std::size_t end = skipPast(text, i + 1, ">");
      const bool empty = end >= 2 && end <= text.size() && text[end - 1] == '>' && text[end - 2] == '/';
      // A self-closing element such as "<true/>" opens no level, and the short-circuit leaves
      // depth unchanged for it.
      if (!empty && ++depth > kMaxNestingDepth + 2) return "a property list nested too deep";
      i = end;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> propertyListProblem(std::string_view bytes) {
  if (bytes.starts_with(kBinaryMagic)) return BinaryList(bytes).check();
  return checkXml(bytes);
}

}  // namespace zorvan::platform
