#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace zorvan::platform {

// The horizontal metrics of one font, read with FreeType: what text layout needs to know how wide
// and how tall a text set in it is. Values are in ems (multiply by the point size). Thread-safe.
class FontMetrics {
 public:
  // None when FreeType cannot read the bytes as a font.
  static std::shared_ptr<const FontMetrics> fromData(std::shared_ptr<const std::vector<std::uint8_t>> data);
  ~FontMetrics();
  FontMetrics(const FontMetrics&) = delete;
  FontMetrics& operator=(const FontMetrics&) = delete;

  // The advance of a character; a character the font lacks takes the advance of its missing glyph.
  double advance(char32_t character) const;
  // Distance from one baseline to the next.
  double lineHeight() const { return lineHeight_; }
  // Distance from the top of a line to its baseline.
  double ascender() const { return ascender_; }
  // The font file's bytes, for drawing its glyphs.
  const std::shared_ptr<const std::vector<std::uint8_t>>& data() const { return data_; }

 private:
  struct Face;
  FontMetrics() = default;

  std::shared_ptr<const std::vector<std::uint8_t>> data_;
  std::unique_ptr<Face> face_;
  double lineHeight_ = 1.2;
  double ascender_ = 0.9;
  mutable std::mutex mutex_;
  mutable std::map<char32_t, double> advances_;
};

}  // namespace zorvan::platform
