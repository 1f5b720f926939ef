/*
 * Measures text by adding up the advance of each character. breakLines decodes the UTF-8, takes
 * its metrics from metricsFor and wraps greedily; measureText turns the resulting lines into a
 * size rounded up to whole units. Metrics may be absent, and then fixed fractions of the font size
 * stand in. The bundled faces are cached in statics behind a mutex.
 */
#include "platform/ui/TextMeasure.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/application/ResourceBundle.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/GraphicsFont.h"

namespace zorvan::platform::ui {

namespace {

constexpr double kApproximateAdvance = 0.5;
constexpr double kApproximateLineHeight = 1.2;

bool isBold(const Font& font) { return font.bold || font.weight >= FontWeight::semibold; }

// The resource bundle's copy of a Roboto face, read once it is found.
std::shared_ptr<const FontMetrics> bundledRoboto(bool bold) {
  static std::mutex mutex;
  // Slot 0 is regular, slot 1 bold. A slot is filled only on success, so a failed lookup is tried
  // again at the next call.
  static std::shared_ptr<const FontMetrics> faces[2];
  std::lock_guard lock(mutex);
  auto& face = faces[bold ? 1 : 0];
  if (face) return face;
  auto bundle = resourceBundle();
  if (!bundle) return nullptr;
  auto path = bundle->pathForResource(bold ? "Roboto-Bold" : "Roboto-Regular", "ttf");
  if (!path) return nullptr;
  if (auto font = GraphicsFont::fromFile(*path)) face = FontMetrics::fromData(font->data());
  return face;
}

std::vector<char32_t> decode(const std::string& text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    // Moves i past the sequence and gives a negative value for malformed bytes. Those become
    // U+FFFD, so they still take up room in the line.
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

}  // namespace

std::shared_ptr<const FontMetrics> metricsFor(const Font& font) {
  auto& registry = FontRegistry::shared();
  if (!font.isSystem()) {
    // A family the registry doesn't know falls through to Roboto in the matching weight.
    if (auto metrics = registry.metrics(font.family)) return metrics;
  }
  const bool bold = isBold(font);
  if (auto metrics = registry.metrics(bold ? "Roboto-Bold" : "Roboto-Regular")) return metrics;
  return bundledRoboto(bold);
}

std::vector<TextLine> breakLines(const std::string& text, const Font& font, std::optional<double> width) {
  const auto characters = decode(text);
  std::vector<TextLine> lines;
  if (characters.empty()) return lines;
  const auto metrics = metricsFor(font);
  const double size = font.size;
  auto advance = [&](char32_t c) { return size * (metrics ? metrics->advance(c) : kApproximateAdvance); };
  // A negative width counts as zero. Without a width nothing exceeds the limit, so only newlines
  // end a line.
  const double limit = width ? std::max(0.0, *width) : kInfinity;

  // Greedy wrapping: words go on the line while they fit; spaces at a break take no room.
  TextLine line;               // its width without trailing spaces
  double pending = 0;          // spaces after it, counted once a word follows
  std::u32string pendingText;  // and the spaces themselves
  bool lineHasText = false;
  // Pushes the line even when it is empty: "a\n\nb" gives three lines and "a\n" gives two. Spaces
  // still pending are dropped.
  auto endLine = [&] {
    lines.push_back(std::move(line));
    line = TextLine{};
    pending = 0;
    pendingText.clear();
    lineHasText = false;
  };
  for (std::size_t i = 0; i < characters.size();) {
    const char32_t c = characters[i];
    if (c == U'\n') {
      endLine();
      ++i;
      continue;
    }
    // A tab is measured and stored as one space.
    if (c == U' ' || c == U'\t') {
      pending += advance(U' ');
      pendingText += U' ';
      ++i;
      continue;
    }
    std::size_t end = i;
    double word = 0;
    while (end < characters.size() && characters[end] != U' ' && characters[end] != U'\t' &&
           characters[end] != U'\n') {
      word += advance(characters[end]);
      ++end;
    }
    // Wraps before the word is added. With 5 per character and a limit of 25, "aa bb cc" fits "aa
    // bb" at exactly 25, then "cc" would make 40 and starts a new line.
    if (lineHasText && line.width + pending + word > limit) endLine();
    if (!lineHasText && word > limit) {
      // A word wider than the line is broken between its characters.
      for (; i < end; ++i) {
        const double a = advance(characters[i]);
        // The lineHasText test gives each line at least one character, even at a limit of 0. With
        // 5 per character and a limit of 12, "abcde" becomes "ab", "cd" and "e"; "e" stays open
        // for the next word.
        if (lineHasText && line.width + a > limit) endLine();
        line.width += a;
        line.characters += characters[i];
        lineHasText = true;
      }
      continue;
    }
    if (lineHasText) {
      line.width += pending;
      line.characters += pendingText;
    }
    line.width += word;
    line.characters.append(characters.begin() + static_cast<long>(i), characters.begin() + static_cast<long>(end));
    pending = 0;
    pendingText.clear();
    lineHasText = true;
    i = end;
  }
  endLine();
  return lines;
}

Size measureText(const std::string& text, const Font& font, std::optional<double> width,
                 std::optional<int> lineLimit) {
  auto lines = breakLines(text, font, width);
  if (lines.empty()) return Size{0, 0};
  const auto metrics = metricsFor(font);
  const double lineHeight = font.size * (metrics ? metrics->lineHeight() : kApproximateLineHeight);
  const double limit = width ? std::max(0.0, *width) : kInfinity;
  double widest = 0;
  for (const auto& line : lines) widest = std::max(widest, line.width);
  std::size_t count = lines.size();
  // A line limit of zero or less counts as no limit.
  if (lineLimit && *lineLimit > 0) count = std::min(count, static_cast<std::size_t>(*lineLimit));
  // A single character can be wider than the limit, so the width is capped before it is rounded
  // up.
  const double w = std::ceil(std::min(widest, limit));
  return Size{w, std::ceil(static_cast<double>(count) * lineHeight)};
}

}  // namespace zorvan::platform::ui
