/*
 * Makes new textures out of existing ones or out of point lists, and answers with a null pointer
 * when the input or an allocation fails. Scaling is drawn by a renderer into a temporary target
 * whose pixels are then copied out, while merging and masks work on pixel arrays on the CPU. The
 * two mask makers share MaskOf and differ only in the origin subtracted from each point. A
 * texture's pixels are written first and Apply is called after them.
 */
#include "app/images/ImageUtility.h"

#include "engine/gfx/Renderer.h"

#include <cstdint>
#include <cstring>

namespace Brimora::Utility {

using Engine::Color32;
using Engine::Texture;
using Engine::TextureFormat;

std::shared_ptr<Texture> ImageUtility::ScaleTexture(const Texture& source, int newWidth, int newHeight) {
    return ScaleTexture(source, newWidth, newHeight, Engine::Renderer::Current());
}

std::shared_ptr<Texture> ImageUtility::ScaleTexture(const Texture& source, int newWidth, int newHeight,
                                                    Engine::Renderer& renderer) {
    if (newWidth <= 0 || newHeight <= 0)
        return nullptr;
    // The temporary render target, drawn into by the renderer.
    auto target = Texture::Create(newWidth, newHeight, TextureFormat::RGBA32);
    if (!target)
        return nullptr;
    renderer.Blit(source, *target);

    // The caller gets a second texture rather than the target, because this one is created with
    // the mip chain flag.
    auto result = Texture::Create(newWidth, newHeight, TextureFormat::RGBA32, true);
    if (!result)
        return nullptr;
    result->filter = Engine::FilterMode::Point;
    result->LoadRawData(target->RawData()); // same size and format: the read-back of the target
    result->Apply();
    return result;
}

std::shared_ptr<Texture> ImageUtility::MergeThumbnail(const std::shared_ptr<Texture>& colorTex,
                                                      const std::shared_ptr<Texture>& drawTex, int width, int height) {
    if (!colorTex || !drawTex || width <= 0 || height <= 0)
        return nullptr;
    // The sizes of colorTex must match exactly because its pixel array becomes the output and is
    // indexed with width. drawTex is read by coordinate, so it may be larger; its pixels at x >=
    // width or y >= height are ignored.
    if (colorTex->Width() != width || colorTex->Height() != height || drawTex->Width() < width ||
        drawTex->Height() < height)
        return nullptr;
    std::vector<Color32> colors = colorTex->GetPixels32();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color32 painted = drawTex->GetPixel32(x, y);
            if (painted.a > 0)
                colors[size_t(x) + size_t(y) * size_t(width)] = painted;
        }
    }
    auto result = Texture::Create(width, height, TextureFormat::ARGB32, false);
    if (!result)
        return nullptr;
    result->SetPixels32(colors);
    result->Apply();
    result->filter = Engine::FilterMode::Bilinear;
    return result;
}

namespace {

std::shared_ptr<Texture> MaskOf(std::pair<int, int> minPt, std::pair<int, int> maxPt, const std::vector<GamePlay::Point>& points,
                                std::pair<int, int> origin) {
    // Both corners belong to the box, so 10 to 14 is 5 pixels wide. The sum is done in 64 bits
    // because the distance between two ints can exceed an int.
    const long long width = static_cast<long long>(maxPt.first) - minPt.first + 1;
    const long long height = static_cast<long long>(maxPt.second) - minPt.second + 1;
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return nullptr;
    auto mask = Texture::Create(int(width), int(height), TextureFormat::RGBA32, false, false);
    if (!mask)
        return nullptr;
    // Transparent black to start with (Create zero-fills); white where the points say.
    const long long count = width * height;
    auto bytes = mask->RawData();
    constexpr uint32_t white = 0xFFFFFFFFu;
    for (const GamePlay::Point& p : points) {
        // With a width of 4 and origin (10, 20), the point (12, 21) becomes 2 + 4 * 1 = 6, which
        // is byte 24 of the mask.
        const long long index = (static_cast<long long>(p.x) - origin.first) + width * (static_cast<long long>(p.y) - origin.second);
        if (index < 0 || index >= count)
            continue;
        // All four bytes are 0xFF, so the copy gives opaque white whatever the machine's byte
        // order.
        std::memcpy(&bytes[size_t(index) * 4], &white, 4);
    }
    mask->Apply();
    mask->wrap = Engine::WrapMode::Clamp;
    mask->filter = Engine::FilterMode::Point;
    return mask;
}

} // namespace

std::shared_ptr<Texture> ImageUtility::GenerateTexutre(std::pair<int, int> minPt, std::pair<int, int> maxPt,
                                                       const std::vector<GamePlay::Point>& points) {
    return MaskOf(minPt, maxPt, points, {0, 0});
}

std::shared_ptr<Texture> ImageUtility::ZoneMask(std::pair<int, int> minPt, std::pair<int, int> maxPt,
                                                const std::vector<GamePlay::Point>& rasterPoints) {
    // The box is moved to start at zero and minPt becomes the origin: (10, 20) to (13, 22) turns
    // into (0, 0) to (3, 2), the same 4 x 3 mask.
    return MaskOf({0, 0}, {maxPt.first - minPt.first, maxPt.second - minPt.second}, rasterPoints, minPt);
}

Engine::Color ImageUtility::RGB32(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

int ImageUtility::RGB2Id(int r, int g, int b) {
    // Division drops the remainder: (184, 11, 0) is 184 + 2816 = 3000 and gives 1, while sums
    // below 3000 give 0. White gives 5592, so 8-bit components stay within 16 bits.
    return static_cast<int16_t>((static_cast<long long>(r) + 256LL * g + 65536LL * b) / 3000);
}

} // namespace Brimora::Utility
