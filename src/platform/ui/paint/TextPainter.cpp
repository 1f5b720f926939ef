#include "platform/ui/paint/TextPainter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>
#include <mutex>

#include "platform/ui/TextMeasure.h"

namespace zorvan::platform::ui {

namespace {

// One FreeType face per font file, kept for the process (fonts are few).
class Faces {
 public:
  static Faces& shared() {
    static Faces* instance = new Faces();  // never destroyed: no static-destructor order
    return *instance;
  }

  // Runs draw(face) with the face of the font file at the pixel size, under the lock.
  template <class F>
  void with(const FontMetrics& metrics, double pixelSize, F&& draw) {
    std::lock_guard lock(mutex_);
    if (!library_ && FT_Init_FreeType(&library_) != 0) return;
    const auto& data = metrics.data();
    if (!data || data->empty()) return;
    auto& face = faces_[data.get()];
    if (!face.face) {
      face.data = data;  // FreeType reads the bytes for as long as the face lives
      if (FT_New_Memory_Face(library_, data->data(), static_cast<FT_Long>(data->size()), 0, &face.face) != 0) {
        face.face = nullptr;
        return;
      }
    }
    if (FT_Set_Char_Size(face.face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72) != 0) return;
    draw(face.face);
  }

 private:
  struct Face {
    std::shared_ptr<const std::vector<std::uint8_t>> data;
    FT_Face face = nullptr;
  };
  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::map<const void*, Face> faces_;
};

}  // namespace

void paintText(Canvas& canvas, const std::string& text, const TextPaint& paint, const Rect& frame, double scale) {
  Font font = paint.font;
  const auto metrics = metricsFor(font);
  if (!metrics || text.empty()) return;
  auto lines = breakLines(text, font, frame.width);
  if (paint.lineLimit && *paint.lineLimit > 0 && lines.size() > static_cast<std::size_t>(*paint.lineLimit)) {
    lines.resize(static_cast<std::size_t>(*paint.lineLimit));
  }
  const double size = font.size;
  const double lineHeight = size * metrics->lineHeight();
  Faces::shared().with(*metrics, size * scale, [&](FT_Face face) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& line = lines[i];
      double x = frame.x;
      if (paint.alignment == TextAlignment::center) x += (frame.width - line.width) / 2;
      if (paint.alignment == TextAlignment::trailing) x += frame.width - line.width;
      const double baseline = (frame.y + static_cast<double>(i) * lineHeight + size * metrics->ascender()) * scale;
      double pen = x * scale;
      for (char32_t c : line.characters) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) == 0) {
          const auto& bitmap = face->glyph->bitmap;
          if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer) {
            canvas.mask(bitmap.buffer, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows), bitmap.pitch,
                        static_cast<int>(std::lround(pen)) + face->glyph->bitmap_left,
                        static_cast<int>(std::lround(baseline)) - face->glyph->bitmap_top, paint.color);
          }
        }
        // The layout's advances, so that the text fills exactly the frame it was measured for.
        pen += metrics->advance(c) * size * scale;
      }
    }
  });
}

}  // namespace zorvan::platform::ui
