/*
 * Loads TrueType files through stb_truetype and answers glyph metrics scaled to a requested size.
 * Load parses a file once and keeps the result in a map shared by the process, so callers with the
 * same path share one immutable font. One mutex guards both that map and the configured path; the
 * metric methods take no lock and only read the parsed data.
 */
#include "platform/ui/UIFont.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include <stb/stb_truetype.h>

#include "platform/engine/FileUtil.h"

namespace Platform {

struct UIFont::Impl {
  // The font info points into these bytes rather than copying them, so they must live as long as
  // info and must not be modified or moved after stbtt_InitFont.
  std::string bytes;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;
  float Scale(float size) const { return stbtt_ScaleForMappingEmToPixels(&info, size); }
};

namespace {
std::mutex g_mutex;
std::string g_path;
// Callers must hold g_mutex while they use the returned map.
std::map<std::string, std::shared_ptr<const UIFont>>& Loaded() {
  static std::map<std::string, std::shared_ptr<const UIFont>> m;
  return m;
}
}  // namespace

void UIFont::SetFontPath(std::string path) {
  std::lock_guard lock(g_mutex);
  g_path = std::move(path);
}

std::string UIFont::FontPath() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_path.empty()) return g_path;
  }
  if (const char* env = std::getenv("SORVA_UI_FONT"); env && *env) return env;
  return kDefaultPath;
}

// FontPath releases the mutex before Load takes it again; std::mutex is not recursive, so holding
// it across both would deadlock.
std::shared_ptr<const UIFont> UIFont::Default() { return Load(FontPath()); }

std::shared_ptr<const UIFont> UIFont::Load(const std::string& path) {
  std::lock_guard lock(g_mutex);
  if (auto it = Loaded().find(path); it != Loaded().end()) return it->second;
  std::shared_ptr<UIFont> font;
  if (auto bytes = FileUtil::ReadAll(path)) {
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(*bytes);
    const auto* data = reinterpret_cast<const unsigned char*>(impl->bytes.data());
    // A negative offset means the data is not a recognised font. Such a file ends up as a null
    // entry, just like one that cannot be read.
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset >= 0 && stbtt_InitFont(&impl->info, data, offset)) {
      stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
      font.reset(new UIFont());
      font->impl_ = std::move(impl);
    }
  }
  Loaded()[path] = font;  // a missing font is not retried on every label
  return font;
}

UIFont::~UIFont() = default;

float UIFont::Advance(char32_t cp, float size) const {
  int advance = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &advance, &lsb);
  return static_cast<float>(advance) * impl_->Scale(size);
}

float UIFont::Kerning(char32_t left, char32_t right, float size) const {
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(left), static_cast<int>(right))) *
         impl_->Scale(size);
}

UIFont::Box UIFont::GlyphBox(char32_t cp, float size) const {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Glyphs without an outline, such as a space, report no box, and callers get zero width to skip.
  if (!stbtt_GetCodepointBox(&impl_->info, static_cast<int>(cp), &x0, &y0, &x1, &y1)) return {0, 0, 0, 0};
  const float s = impl_->Scale(size);
  return {x0 * s, y0 * s, x1 * s, y1 * s};
}

float UIFont::Ascent(float size) const { return static_cast<float>(impl_->ascent) * impl_->Scale(size); }
float UIFont::Descent(float size) const { return static_cast<float>(impl_->descent) * impl_->Scale(size); }
float UIFont::LineHeight(float size) const {
  // The descent is negative, so subtracting it adds to the height. With 1000 units per em, ascent
  // 800, descent -200 and gap 100, size 20 gives 1100 * 0.02 = 22.
  return static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap) * impl_->Scale(size);
}

}  // namespace Platform
