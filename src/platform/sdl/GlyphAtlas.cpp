// Baking the distance-field atlas. stb's shared library holds the stb_truetype
// implementation, so only the declarations are included here.
#include "platform/sdl/GlyphAtlas.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {
// Printable ASCII, both ends included: 126 - 32 + 1 = 95 code points. Baking, the kerning table's
// size and the lookup in Kerning share these bounds, so a change here alters the saved table's
// size too.
constexpr std::uint32_t kFirstAscii = 32, kLastAscii = 126;

// Reads a big-endian 32-bit value, the byte order of TrueType files. The caller must know that at
// + 3 lies inside d. Each byte is widened to unsigned first, because a byte of 0x80 or more
// shifted by 24 would not fit a signed int.
std::uint32_t Be32(const std::vector<unsigned char>& d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) | d[at + 3];
}

/// stb_truetype trusts the file's offsets; a file that is not a font (a wrong --font)
/// must be turned away before it reads out of bounds. Checks the signature and that
/// every table of the directory lies inside the file.
bool LooksLikeTrueType(const std::vector<unsigned char>& d) {
  if (d.size() < 12) return false;
  std::uint32_t tag = Be32(d, 0);
  if (tag != 0x00010000u && tag != 0x74727565u /* true */) return false;
  std::size_t tables = (std::size_t{d[4]} << 8) | d[5];
  // The header takes 12 bytes and each directory record 16, so 10 tables need at least 172 bytes.
  // This must hold before the loop reads any record.
  if (tables == 0 || 12 + tables * 16 > d.size()) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    std::size_t record = 12 + i * 16;
    // Held in 64 bits so that the sum of two large 32-bit values cannot wrap round to a small
    // number and pass the test.
    std::uint64_t offset = Be32(d, record + 8), length = Be32(d, record + 12);
    if (offset + length > d.size()) return false;
  }
  return true;
}
}  // namespace

// Decodes one UTF-8 sequence at i and moves i past it; i must be below s.size(). Malformed input
// gives U+FFFD and still advances by at least one byte, so a loop over the text always ends.
std::uint32_t GlyphAtlas::NextCodepoint(std::string_view s, std::size_t& i) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  // The lead byte's high bits tell how many continuation bytes follow. A stray continuation byte
  // or an invalid lead gives -1, and a sequence cut off by the end of the text is also consumed
  // one byte at a time.
  int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
  if (extra < 0 || i + extra >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. For C3 A9,
  // 0xC3 & 0x1F is 3, then (3 << 6) | 0x29 gives 0xE9.
  std::uint32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      // Stops on the offending byte rather than after it, since it may itself start a valid
      // character.
      i += k;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += extra + 1;
  return cp;
}

GlyphAtlas::GlyphAtlas(const std::string& fontPath, float bakePixels, const std::filesystem::path& cacheFolder)
    : _bakePixels(bakePixels) {
  std::ifstream file(fontPath, std::ios::binary);
  if (!file)
    throw DataError("font file " + fontPath +
                    " cannot be read: install fonts-dejavu-core or pass another TrueType font with --font");
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  stbtt_fontinfo font;
  // The font is checked even when a cached atlas will be used. stb keeps a pointer into data
  // instead of copying it, so data must outlive every use of font, including Bake.
  if (!LooksLikeTrueType(data) || !stbtt_InitFont(&font, data.data(), 0))
    throw DataError("font file " + fontPath + " is not a TrueType font");

  // Baking is most of a cold start's first frame; the same font at the same size always
  // bakes to the same atlas, so one baked copy is kept on disk and read back next time.
  std::filesystem::path cached;
  std::uint64_t key = 0;
  if (!cacheFolder.empty()) {
    key = CacheKey(data, bakePixels);
    cached = CacheFile(cacheFolder, key);
    // A rejected file leaves the members untouched, so Bake below starts from the same state as
    // without a cache.
    if (LoadCache(cached, key)) {
      _fromCache = true;
      return;
    }
  }
  Bake(font, bakePixels);
  if (!cached.empty()) SaveCache(cacheFolder, cached, key);
}

void GlyphAtlas::Bake(const stbtt_fontinfo& font, float bakePixels) {
  const float scale = stbtt_ScaleForMappingEmToPixels(&font, bakePixels);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
  _ascent = ascent * scale;
  // stb reports the descent as negative below the baseline; the sign is flipped to store it as a
  // positive distance.
  _descent = -descent * scale;
  _lineGap = gap * scale;

  // Room around each outline for the distance field to fade. A bake size of 48 gives ceil(6.86) =
  // 7 pixels.
  const int padding = static_cast<int>(std::ceil(bakePixels / 7));
  _spread = static_cast<float>(padding);
  const unsigned char onEdge = 128;
  // The field drops from 128 on the outline to 0 exactly at the padding's edge: with 7 pixels of
  // padding, 128 / 7 is about 18.3 per pixel. _spread records that distance in bake pixels.
  const float distScale = 128.0f / static_cast<float>(padding);

  struct Baked {
    std::uint32_t cp;
    unsigned char* bitmap;
    int w, h, xoff, yoff;
    float advance;
  };
  std::vector<Baked> baked;
  std::vector<std::uint32_t> codepoints;
  for (std::uint32_t c = kFirstAscii; c <= kLastAscii; ++c) codepoints.push_back(c);
  for (std::uint32_t c = 160; c <= 255; ++c) codepoints.push_back(c);
  for (std::uint32_t cp : codepoints) {
    // Characters above ASCII that the font lacks are left out, so Get answers them with the
    // fallback. ASCII ones are baked regardless, as the font's missing-glyph shape if need be.
    if (cp != '?' && cp > 126 && stbtt_FindGlyphIndex(&font, static_cast<int>(cp)) == 0) continue;
    Baked b{cp, nullptr, 0, 0, 0, 0, 0};
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&font, static_cast<int>(cp), &adv, &lsb);
    b.advance = adv * scale;
    // Returns null for a glyph without an outline, such as the space; w and h then stay 0 and only
    // the advance counts. A non-null bitmap belongs to this function until stbtt_FreeSDF below.
    b.bitmap = stbtt_GetCodepointSDF(&font, scale, static_cast<int>(cp), padding, onEdge, distScale, &b.w, &b.h,
                                     &b.xoff, &b.yoff);
    baked.push_back(b);
  }

  // Shelf packing, tallest first, into a fixed-width atlas.
  std::vector<std::size_t> order(baked.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices, not the glyphs, so places stays parallel to baked. Glyphs of like height share
  // a shelf, which wastes little space under the shorter ones.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return baked[a].h > baked[b].h; });
  struct Place {
    int x, y;
  };
  std::vector<Place> places(baked.size());
  int x = 1, y = 1, shelf = 0;
  for (std::size_t k : order) {
    // One blank pixel is kept between neighbours and at the borders, so filtered sampling does not
    // pick up the next glyph. A glyph 20 wide at x = 1 puts the next one at 22.
    if (x + baked[k].w + 1 > _width) {
      x = 1;
      y += shelf + 1;
      shelf = 0;
    }
    places[k] = {x, y};
    x += baked[k].w + 1;
    shelf = std::max(shelf, baked[k].h);
  }
  // Grows to the first power of two that holds the last shelf and its border: y = 300 with a shelf
  // of 50 needs 351 and gives 512.
  _height = 1;
  while (_height < y + shelf + 1) _height *= 2;
  _pixels.assign(static_cast<std::size_t>(_width) * _height, 0);

  for (std::size_t k = 0; k < baked.size(); ++k) {
    const Baked& b = baked[k];
    Glyph g;
    g.advance = b.advance;
    if (b.bitmap && b.w > 0 && b.h > 0) {
      for (int row = 0; row < b.h; ++row)
        std::copy(b.bitmap + row * b.w, b.bitmap + (row + 1) * b.w,
                  _pixels.begin() + static_cast<std::ptrdiff_t>((places[k].y + row) * _width + places[k].x));
      // Blanks keep their advance but are marked as having nothing to draw.
      g.visible = b.cp != ' ' && b.cp != 160;
      // The quad is relative to the pen position on the baseline, in bake pixels with y pointing
      // down, and includes the padding.
      g.x0 = static_cast<float>(b.xoff);
      g.y0 = static_cast<float>(b.yoff);
      g.x1 = static_cast<float>(b.xoff + b.w);
      g.y1 = static_cast<float>(b.yoff + b.h);
      g.u0 = static_cast<float>(places[k].x) / _width;
      g.v0 = static_cast<float>(places[k].y) / _height;
      g.u1 = static_cast<float>(places[k].x + b.w) / _width;
      g.v1 = static_cast<float>(places[k].y + b.h) / _height;
    }
    if (b.bitmap) stbtt_FreeSDF(b.bitmap, nullptr);
    _glyphs[b.cp] = g;
  }
  // Needs the filled table. Get returns this copy for any code point that was not baked.
  _fallback = _glyphs.count('?') ? _glyphs['?'] : Glyph{};

  const std::uint32_t n = kLastAscii - kFirstAscii + 1;
  // A square table with the left character as the row: 'A' then 'V' is 33 * 95 + 54 = 3189. Values
  // are in bake pixels, like the advances.
  _asciiKerning.assign(static_cast<std::size_t>(n) * n, 0);
  for (std::uint32_t a = 0; a < n; ++a)
    for (std::uint32_t b = 0; b < n; ++b)
      _asciiKerning[a * n + b] =
          stbtt_GetCodepointKernAdvance(&font, static_cast<int>(a + kFirstAscii), static_cast<int>(b + kFirstAscii)) *
          scale;
}

GlyphAtlas::~GlyphAtlas() = default;

// --- the baked copy on disk ---------------------------------------------------------------
// One file per font and size: a header (magic, byte-order mark, key, metrics, sizes), the
// glyph records, the ASCII kerning table, then the pixels. Host byte order: a file made on
// another kind of machine fails the byte-order mark and is baked anew.

namespace {

// Compared on loading and also mixed into the key, so changing it together with the record layout
// retires files in the old layout.
constexpr char kMagic[8] = {'T', 'S', 'G', 'L', 'Y', 'P', 'H', '1'};
constexpr std::uint32_t kByteOrder = 0x01020304u;
constexpr std::uint32_t kKerningCount = (kLastAscii - kFirstAscii + 1) * (kLastAscii - kFirstAscii + 1);
// This limit and the next one bound the header's values before they drive a loop or a size. Bake
// makes at most 95 + 96 = 191 glyphs.
constexpr std::uint32_t kMaxGlyphs = 1024;
constexpr int kMaxSide = 8192;

// Appends the raw bytes of value, so T must be trivially copyable. Writing structs field by field
// keeps their padding out of the file.
template <class T> void Put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

/// Reads values off a byte string; any read past the end turns `ok` false for good.
struct Reader {
  // Only a reference: the string must outlive the reader.
  const std::string& bytes;
  std::size_t at = 0;
  bool ok = true;
  template <class T> T Get() {
    T value{};
    // at never passes the end, so the subtraction cannot wrap. A failed read returns zero, which
    // lets callers read several values and test ok once.
    if (!ok || bytes.size() - at < sizeof value) {
      ok = false;
      return value;
    }
    // Copied rather than cast, because the one-byte visible flag leaves later values at unaligned
    // offsets.
    std::memcpy(&value, bytes.data() + at, sizeof value);
    at += sizeof value;
    return value;
  }
};

}  // namespace

std::uint64_t GlyphAtlas::CacheKey(const std::vector<unsigned char>& font, float bakePixels) {
  // FNV-1a over the font's bytes, the size and the format: another font, size or layout
  // of the file gives another name, so a stale copy is never read.
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&](const void* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      h ^= static_cast<const unsigned char*>(p)[i];
      h *= 0x100000001b3ull;
    }
  };
  mix(font.data(), font.size());
  mix(&bakePixels, sizeof bakePixels);
  mix(kMagic, sizeof kMagic);
  return h;
}

std::filesystem::path GlyphAtlas::CacheFile(const std::filesystem::path& folder, std::uint64_t key) {
  std::ostringstream name;
  name << "glyphs-" << std::hex << key << ".bin";
  return folder / name.str();
}

// Parses into locals and assigns the members only after the whole file has passed, so a false
// return changes nothing. The reads must mirror the writes in SaveCache exactly, in both order and
// type.
bool GlyphAtlas::LoadCache(const std::filesystem::path& file, std::uint64_t key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Reader r{bytes};
  char magic[sizeof kMagic];
  for (char& c : magic) c = r.Get<char>();
  // The tests run left to right and each Get moves the reader on, so their order is the file's
  // order.
  if (!r.ok || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || r.Get<std::uint32_t>() != kByteOrder ||
      r.Get<std::uint64_t>() != key || r.Get<float>() != _bakePixels) {
    Debug::Log("Glyph cache " + file.string() + " is not this font's; baking it again");
    return false;
  }
  // Declarators in one declaration are initialised in order, so these reads are well sequenced; as
  // arguments of one function call they would not be.
  const float ascent = r.Get<float>(), descent = r.Get<float>(), lineGap = r.Get<float>(), spread = r.Get<float>();
  const int width = r.Get<std::int32_t>(), height = r.Get<std::int32_t>();
  const std::uint32_t glyphs = r.Get<std::uint32_t>();
  if (!r.ok || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || glyphs > kMaxGlyphs) {
    Debug::Log("Glyph cache " + file.string() + " is damaged; baking it again");
    return false;
  }
  std::unordered_map<std::uint32_t, Glyph> table;
  for (std::uint32_t i = 0; i < glyphs && r.ok; ++i) {
    const std::uint32_t cp = r.Get<std::uint32_t>();
    Glyph g;
    g.advance = r.Get<float>();
    g.x0 = r.Get<float>();
    g.y0 = r.Get<float>();
    g.x1 = r.Get<float>();
    g.y1 = r.Get<float>();
    g.u0 = r.Get<float>();
    g.v0 = r.Get<float>();
    g.u1 = r.Get<float>();
    g.v1 = r.Get<float>();
    g.visible = r.Get<std::uint8_t>() != 0;
    table[cp] = g;
  }
  std::vector<float> kerning(kKerningCount);
  if (r.Get<std::uint32_t>() != kKerningCount) r.ok = false;
  for (float& k : kerning) k = r.Get<float>();
  const std::size_t pixelCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The pixels are one byte each and must fill the rest exactly: both a short file and one with
  // trailing bytes are refused.
  if (!r.ok || bytes.size() - r.at != pixelCount) {
    Debug::Log("Glyph cache " + file.string() + " is damaged; baking it again");
    return false;
  }
  _ascent = ascent;
  _descent = descent;
  _lineGap = lineGap;
  _spread = spread;
  _width = width;
  _height = height;
  _glyphs = std::move(table);
  _asciiKerning = std::move(kerning);
  _pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(r.at), bytes.end());
  // The fallback is not stored in the file but derived again from the loaded table.
  _fallback = _glyphs.count('?') ? _glyphs['?'] : Glyph{};
  return true;
}

void GlyphAtlas::SaveCache(const std::filesystem::path& folder, const std::filesystem::path& file,
                           std::uint64_t key) const {
  std::string out;
  // The extra 64 KiB covers everything but the pixels: 9025 kerning floats take 36100 bytes and
  // 191 glyphs of 41 bytes take 7831.
  out.reserve(_pixels.size() + 64 * 1024);
  out.append(kMagic, sizeof kMagic);
  Put(out, kByteOrder);
  Put(out, key);
  Put(out, _bakePixels);
  Put(out, _ascent);
  Put(out, _descent);
  Put(out, _lineGap);
  Put(out, _spread);
  // Fixed-width types here and for the counts match the types LoadCache reads.
  Put(out, static_cast<std::int32_t>(_width));
  Put(out, static_cast<std::int32_t>(_height));
  Put(out, static_cast<std::uint32_t>(_glyphs.size()));
  for (const auto& [cp, g] : _glyphs) {
    Put(out, cp);
    for (float f : {g.advance, g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1}) Put(out, f);
    Put(out, static_cast<std::uint8_t>(g.visible ? 1 : 0));
  }
  Put(out, static_cast<std::uint32_t>(_asciiKerning.size()));
  for (float k : _asciiKerning) Put(out, k);
  out.append(reinterpret_cast<const char*>(_pixels.data()), _pixels.size());
  // A cache that cannot be written costs the next start its bake, nothing more.
  try {
    std::filesystem::create_directories(folder);
    const std::string warning = AtomicFile::Write(file, out);
    if (!warning.empty()) Debug::Log("Glyph cache: " + warning);
  } catch (const std::exception& e) {
    Debug::Log(std::string("Glyph cache not saved: ") + e.what());
  }
}

// U+FFFD lies outside the baked ranges, so malformed text shows the fallback too. The reference
// points into the atlas and must not outlive it.
const GlyphAtlas::Glyph& GlyphAtlas::Get(std::uint32_t codepoint) const {
  auto it = _glyphs.find(codepoint);
  return it != _glyphs.end() ? it->second : _fallback;
}

// Pairs with either character outside printable ASCII get no kerning. The result is in bake
// pixels, to be scaled by the caller as Measure does.
float GlyphAtlas::Kerning(std::uint32_t left, std::uint32_t right) const {
  if (left < kFirstAscii || left > kLastAscii || right < kFirstAscii || right > kLastAscii) return 0;
  const std::uint32_t n = kLastAscii - kFirstAscii + 1;
  return _asciiKerning[(left - kFirstAscii) * n + (right - kFirstAscii)];
}

// Adds advances and kerning in bake pixels and scales once at the end: a sum of 100 at a bake size
// of 48 measures 50 at 24 pixels. Line breaks get no special treatment, so pass one line at a
// time. Empty text gives 0.
float GlyphAtlas::Measure(std::string_view utf8, float pixelSize) const {
  float width = 0;
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t cp = NextCodepoint(utf8, i);
    // Zero means there is no character to the left yet.
    if (previous) width += Kerning(previous, cp);
    width += Get(cp).advance;
    previous = cp;
  }
  return width * pixelSize / _bakePixels;
}
