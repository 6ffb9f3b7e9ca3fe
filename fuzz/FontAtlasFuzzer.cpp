// A stored glyph atlas as a later start reads it from the data directory: refused without a
// trace, or taken whole and then grown. The input gets its checksum appended too, so the
// records behind the checksum are reached.

#include "FuzzSupport.h"

#include "engine/gfx/Font.h"

#include <zlib.h>

#include <cstdint>
#include <string>

namespace {

void Restore(const std::string& bytes) {
    auto loaded = Engine::Font::Load(Engine::Font::DefaultFaceFiles(BRIMORA_FUZZ_ASSETS_DIR),
                                     Engine::Font::DefaultFaceFiles(BRIMORA_FUZZ_ASSETS_DIR, Engine::FontStyle::Bold),
                                     Fuzz::AtlasFontOptions());
    Fuzz::Check(bool(loaded), "the build's faces load");
    Engine::Font& font = **loaded;
    if (!font.RestoreAtlas(bytes)) {
        Fuzz::Check(font.GlyphCount() == 0 && font.AtlasPageCount() == 0, "a refused atlas leaves the font empty");
        return;
    }
    // New glyphs are placed on the restored shelves: where a bad shelf would write out of bounds.
    for (char32_t cp : {U'W', U'Ж', U'中', U'@'})
        font.GetGlyph(cp, Engine::FontStyle::Bold);
    Engine::TextSettings s;
    s.box = {200, 100};
    const Engine::TextLayout layout = font.Layout("Brimora 12 中文", s);
    for (const Engine::GlyphQuad& q : layout.quads)
        Fuzz::Check(q.page < font.AtlasPageCount(), "a quad names an atlas page that exists");
    Fuzz::Check(font.SaveAtlas().size() > 4 || font.AtlasPageCount() > Engine::Font::MaxStoredAtlasPages, "a taken atlas saves again");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    Restore(bytes);
    const uint32_t crc = uint32_t(crc32_z(0, data, size));
    for (int i = 0; i < 4; ++i)
        bytes.push_back(char(uint8_t(crc >> (8 * i))));
    Restore(bytes);
    return 0;
}
