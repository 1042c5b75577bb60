// The game's font as a signed-distance-field atlas (stb_truetype): glyphs baked once at a
// large size and drawn at any size, sharp at the edges and with an outline for free. Pure
// CPU work; the renderer uploads Pixels() as a one-channel texture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct stbtt_fontinfo;

class GlyphAtlas {
 public:
  struct Glyph {
    float advance = 0;                   ///< pen advance, bake pixels
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< quad from the pen on the baseline, bake pixels, y down
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  ///< atlas coordinates 0..1
    bool visible = false;                ///< false for spaces
  };

  /// Reads the TrueType file and bakes printable ASCII and Latin-1. A missing or broken
  /// file throws DataError naming the path. With a `cacheFolder`, the atlas is read from
  /// "glyphs-<key>.bin" there when that file holds this font at this size (the key hashes
  /// both), else baked and saved there for next time; a damaged or foreign file is logged
  /// and baked over, a file that cannot be saved only logged.
  explicit GlyphAtlas(const std::string& fontPath, float bakePixels = 56, const std::filesystem::path& cacheFolder = {});
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  /// The glyph of a code point; one the font lacks draws as '?'.
  const Glyph& Get(std::uint32_t codepoint) const;
  /// Kerning between two code points, bake pixels (0 for pairs outside ASCII).
  float Kerning(std::uint32_t left, std::uint32_t right) const;
  /// Width of a run of UTF-8 text at `pixelSize` (the em height in pixels).
  float Measure(std::string_view utf8, float pixelSize) const;

  float BakePixels() const { return _bakePixels; }
  float Ascent() const { return _ascent; }    ///< bake pixels above the baseline
  float Descent() const { return _descent; }  ///< bake pixels below the baseline (positive)
  float LineGap() const { return _lineGap; }
  /// Bake pixels of distance from the edge to the far end of the field (the field's
  /// value runs from 0.5 at the edge to 0 that far outside).
  float SdfSpread() const { return _spread; }

  int Width() const { return _width; }
  int Height() const { return _height; }
  const std::vector<std::uint8_t>& Pixels() const { return _pixels; }

  /// Decodes one code point at `index` and advances it; malformed bytes give U+FFFD.
  static std::uint32_t NextCodepoint(std::string_view utf8, std::size_t& index);

  /// True when this atlas was read from the cache folder instead of baked.
  bool FromCache() const { return _fromCache; }
  /// The cache file a font's bytes at a size go to, in `folder`.
  static std::filesystem::path CacheFile(const std::filesystem::path& folder, const std::vector<unsigned char>& font,
                                         float bakePixels) {
    return CacheFile(folder, CacheKey(font, bakePixels));
  }

 private:
  void Bake(const stbtt_fontinfo& font, float bakePixels);
  static std::uint64_t CacheKey(const std::vector<unsigned char>& font, float bakePixels);
  static std::filesystem::path CacheFile(const std::filesystem::path& folder, std::uint64_t key);
  bool LoadCache(const std::filesystem::path& file, std::uint64_t key);
  void SaveCache(const std::filesystem::path& folder, const std::filesystem::path& file, std::uint64_t key) const;

  bool _fromCache = false;
  float _bakePixels;
  float _ascent = 0, _descent = 0, _lineGap = 0, _spread = 8;
  int _width = 1024, _height = 0;
  std::vector<std::uint8_t> _pixels;
  std::unordered_map<std::uint32_t, Glyph> _glyphs;
  std::vector<float> _asciiKerning;  // 95 x 95, bake pixels
  Glyph _fallback;
};
