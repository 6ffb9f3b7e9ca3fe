#include "app/picture/LevelPackage.h"

#include "app/picture/DrawMarkData.h"
#include "engine/core/Log.h"
#include "engine/gfx/ImageCodec.h"

#include <filesystem>
#include <fstream>

namespace Brimora::GamePlay {

namespace {

// Far more than the markers before a JPEG's frame header take in any real file.
constexpr size_t HeaderBytes = size_t{256} << 10;

std::optional<Engine::ImageSize> HeaderSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(HeaderBytes, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    return Engine::ReadImageSize(head);
}

std::string Describe(Engine::ImageSize size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

} // namespace

std::optional<std::string> LevelPackage::Refusal(const std::string& dir, const std::string& id) {
    auto refuse = [&](const std::string& why) -> std::optional<std::string> {
        Engine::Log::Warning("LevelPackage", "refusing picture " + id + ": " + why);
        return why;
    };
    const std::pair<const char*, std::string> images[] = {
        {"zone map", ZoneName(id)}, {"colour picture", ColorName(id)}, {"line art", GreyName(id)}};
    std::optional<Engine::ImageSize> first;
    for (const auto& [what, name] : images) {
        auto size = HeaderSize(dir + name);
        if (!size)
            return refuse(std::string("the ") + what + " has no readable image header");
        if (size->width > Engine::MaxImageSide || size->height > Engine::MaxImageSide)
            return refuse(std::string("the ") + what + " is " + Describe(*size) + " pixels, more than " +
                          std::to_string(Engine::MaxImageSide) + " a side");
        if (first && !(*size == *first))
            return refuse(std::string("the ") + what + " is " + Describe(*size) + " pixels, the zone map " + Describe(*first));
        first = first.value_or(*size);
    }
    std::error_code ec;
    const auto markBytes = std::filesystem::file_size(dir + MarkName(id), ec);
    if (!ec && markBytes > DrawMarkData::MaxBytes)
        return refuse("its mark data of " + std::to_string(markBytes) + " bytes is more than the limit of " +
                      std::to_string(DrawMarkData::MaxBytes));
    return std::nullopt;
}

} // namespace Brimora::GamePlay
