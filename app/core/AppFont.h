#pragma once

// The faces the app's text is drawn with, and their glyph atlas kept between runs so a start
// rasterises nothing it rasterised before. Two stored atlases are tried, the first that fits
// the faces wins: the data directory's (every glyph earlier runs drew), then the one the
// build baked into the shipped assets (printable ASCII and the boot screen's title, as a
// start without it rasterises them). Without either the start rasterises as it always did.

#include "engine/gfx/Font.h"

#include <memory>
#include <string>

namespace Brimora {

// The desktop product name, also the boot screen's title (the first text every start draws).
inline constexpr const char* ProductName = "Brimora";

class AppFont {
public:
    enum class Atlas { Rasterised, Shipped, Cached }; // where the start's glyphs came from

    // The shipped atlas, beside the faces in the shipped assets.
    static std::string ShippedAtlasFile(const std::string& assetsDir);
    // The data directory's atlas; it may be thrown away like anything else in the cache.
    static std::string CachedAtlasFile(const std::string& dataDir);

    // None (logged) when no face loads; an empty dataDir keeps no atlas of this run.
    static AppFont Load(const std::string& assetsDir, const std::string& dataDir);
    // Writes the data directory's atlas when this run drew glyphs that it lacks, or it was
    // missing or refused at the start.
    void Keep();
    // The shipped atlas, as the build makes it; false (logged) when no face loads or the file
    // cannot be written.
    static bool Bake(const std::string& assetsDir);

    const std::shared_ptr<Engine::Font>& Font() const { return font; }
    Atlas Source() const { return source; }

private:
    std::shared_ptr<Engine::Font> font;
    Atlas source = Atlas::Rasterised;
    std::string cachedFile;
    size_t storedGlyphs = 0; // in the data directory's atlas as it was read; 0: none usable
};

} // namespace Brimora
