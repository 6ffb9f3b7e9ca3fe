/*
 * Turns the colour picture inside a cached level package into the thumbnail of a finished picture.
 * The work is split by thread: ReadCachedColour opens the package and decodes in memory without
 * touching a texture, and Make takes its result, builds a texture, scales it and hands it to Save.
 * Each step reports failure as an empty optional or false, and nothing is written until the
 * scaling has succeeded.
 */
#include "app/images/FinishedThumbnail.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "app/images/ImageUtility.h"
#include "app/picture/LevelPackage.h"
#include "engine/gfx/Renderer.h"

namespace Brimora::Utility {

using GamePlay::LevelPackage;

bool FinishedThumbnail::Save(const Engine::Texture& thumb, const std::string& level) {
    return IOUtility::SaveImage(thumb.EncodeToPNG(), Module::GameMgr::Instance()->GameThumbnailDir(),
                                LevelPackage::ThumbnailName(level));
}

std::optional<Engine::DecodedImage> FinishedThumbnail::ReadCachedColour(const std::string& cacheDir, const std::string& level,
                                                                        const std::string& outerPw, const std::string& innerPw) {
    const std::string outer = cacheDir + LevelPackage::OuterName(level);
    if (!IOUtility::Exists(outer))
        return std::nullopt;
    // Opened as a session opens it, so the package's bounds hold here too.
    const auto opened = LevelPackage::Open(outer, level, outerPw, innerPw, DefineUtility::PackageUnpackedLimit);
    if (!opened)
        return std::nullopt;
    auto bytes = opened->Read(LevelPackage::Opened::File::Colour);
    if (!bytes)
        return std::nullopt;
    auto image = Engine::DecodeImage(*bytes);
    if (!image)
        return std::nullopt;
    return std::move(*image);
}

bool FinishedThumbnail::Make(Engine::DecodedImage colour, const std::string& level, int size) {
    auto texture = Engine::Texture::FromArgb(colour.width, colour.height, std::move(colour.argb));
    if (!texture)
        return false;
    // ScaleTexture samples with the source's own filter, so it has to be set before the call.
    texture->filter = Engine::FilterMode::Bilinear;
    auto thumb = ImageUtility::ScaleTexture(*texture, size, size);
    // Released before thumb is checked, so a failed scaling doesn't leave the full-size texture
    // behind.
    Engine::Renderer::Current().ReleaseTexture(*texture);
    if (!thumb)
        return false;
    const bool saved = Save(*thumb, level);
    Engine::Renderer::Current().ReleaseTexture(*thumb);
    return saved;
}

} // namespace Brimora::Utility
