#include "app/core/AppFont.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

#include <filesystem>

namespace Brimora {

namespace {

// Four full pages of the largest side and their records; anything longer is not an atlas.
constexpr uintmax_t MaxAtlasFileBytes = 24u << 20;

std::optional<std::string> ReadAtlas(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return std::nullopt; // missing: the usual case on a first start
    if (size > MaxAtlasFileBytes) {
        Engine::Log::Warning("AppFont", path + " is too large for an atlas; not read");
        return std::nullopt;
    }
    return Engine::ReadWholeFile(path);
}

std::shared_ptr<Engine::Font> LoadFaces(const std::string& assetsDir, bool prewarmAscii) {
    Engine::FontOptions options;
    options.prewarmAscii = prewarmAscii;
    auto font = Engine::Font::Load(Engine::Font::DefaultFaceFiles(assetsDir),
                                   Engine::Font::DefaultFaceFiles(assetsDir, Engine::FontStyle::Bold), options);
    if (!font) {
        Engine::Log::Error("AppFont", "no font: " + font.ErrorMessage() + "; texts will not show");
        return nullptr;
    }
    return *font;
}

} // namespace

std::string AppFont::ShippedAtlasFile(const std::string& assetsDir) { return assetsDir + "/fonts/atlas.bin"; }

std::string AppFont::CachedAtlasFile(const std::string& dataDir) { return dataDir + "/cache/fonts/atlas.bin"; }

AppFont AppFont::Load(const std::string& assetsDir, const std::string& dataDir) {
    AppFont app;
    app.font = LoadFaces(assetsDir, false);
    if (!app.font)
        return app;
    if (!dataDir.empty()) {
        app.cachedFile = CachedAtlasFile(dataDir);
        if (auto bytes = ReadAtlas(app.cachedFile); bytes && app.font->RestoreAtlas(*bytes)) {
            app.storedGlyphs = app.font->GlyphCount();
            app.source = Atlas::Cached;
        }
    }
    if (app.source == Atlas::Rasterised)
        if (auto bytes = ReadAtlas(ShippedAtlasFile(assetsDir)); bytes && app.font->RestoreAtlas(*bytes))
            app.source = Atlas::Shipped;
    // Rasterises only what neither atlas had.
    app.font->PrewarmAscii();
    return app;
}

void AppFont::Keep() {
    if (!font || cachedFile.empty() || font->GlyphCount() == storedGlyphs)
        return;
    const std::string bytes = font->SaveAtlas();
    if (!bytes.empty() && Engine::WriteFileAtomic(cachedFile, bytes))
        Engine::Log::Info("AppFont", "kept " + std::to_string(font->GlyphCount()) + " glyphs in " + cachedFile);
}

bool AppFont::Bake(const std::string& assetsDir) {
    // Only what a start without it rasterises before its first frames, in the same order: the
    // printable ASCII of the start and the boot screen's title, the first text every start
    // draws. A first start's atlas is then that atlas, and every glyph drawn afterwards lands
    // where it always did: text draws to the same pixels.
    auto font = LoadFaces(assetsDir, true);
    if (!font)
        return false;
    Engine::TextSettings title;
    title.style = Engine::FontStyle::Bold;
    font->Layout(ProductName, title);
    const std::string bytes = font->SaveAtlas();
    return !bytes.empty() && Engine::WriteFileAtomic(ShippedAtlasFile(assetsDir), bytes);
}

} // namespace Brimora
