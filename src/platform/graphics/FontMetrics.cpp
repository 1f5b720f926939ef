/*
 * Parses font bytes with FreeType and answers widths and heights in ems. fromData opens the face
 * and returns null on failure; advance then measures characters on demand, under a mutex because
 * loading a glyph overwrites the face's shared glyph slot.
 */
#include "platform/graphics/FontMetrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace zorvan::platform {

// The face is released before the library it belongs to; either may be null after a failed start.
struct FontMetrics::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

FontMetrics::~FontMetrics() = default;

std::shared_ptr<const FontMetrics> FontMetrics::fromData(std::shared_ptr<const std::vector<std::uint8_t>> data) {
  if (!data || data->empty()) return nullptr;
  std::shared_ptr<FontMetrics> metrics(new FontMetrics());
  // FreeType does not copy these bytes, so they must outlive the face. face_ is declared after
  // data_ and therefore destroyed first.
  metrics->data_ = std::move(data);
  metrics->face_ = std::make_unique<Face>();
  auto& f = *metrics->face_;
  // A library per face: faces are then used under their own lock only.
  if (FT_Init_FreeType(&f.library) != 0) return nullptr;
  if (FT_New_Memory_Face(f.library, metrics->data_->data(), static_cast<FT_Long>(metrics->data_->size()), 0,
                         &f.face) != 0) {
    return nullptr;
  }
  if (!FT_IS_SCALABLE(f.face) || f.face->units_per_EM == 0) return nullptr;
  const double em = f.face->units_per_EM;
  // The descender is normally negative, so subtracting it adds the depth below the baseline.
  metrics->lineHeight_ = f.face->height > 0 ? f.face->height / em : (f.face->ascender - f.face->descender) / em;
  metrics->ascender_ = f.face->ascender / em;
  return metrics;
}

double FontMetrics::advance(char32_t character) const {
  std::lock_guard lock(mutex_);
  auto found = advances_.find(character);
  if (found != advances_.end()) return found->second;
  double value = 0.5;
  const FT_UInt glyph = FT_Get_Char_Index(face_->face, character);
  if (FT_Load_Glyph(face_->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
    // Unscaled advances are in font units: 1139 of 2048 per em gives about 0.556.
    value = static_cast<double>(face_->face->glyph->advance.x) / face_->face->units_per_EM;
  }
  // Bounded: a text of every character there is must not grow the table without end.
  if (advances_.size() < 4096) advances_.emplace(character, value);
  return value;
}

}  // namespace zorvan::platform
