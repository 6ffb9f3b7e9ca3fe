#include "app/picture/LevelPackage.h"

#include "app/picture/DrawMarkData.h"
#include "engine/assets/Zip.h"
#include "engine/core/Log.h"
#include "engine/gfx/ImageCodec.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace Brimora::GamePlay {

namespace {

// Far more than the markers before a JPEG's frame header take in any real file.
constexpr size_t HeaderBytes = size_t{256} << 10;

std::string FileHead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(HeaderBytes, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    return head;
}

std::string Describe(Engine::ImageSize size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

std::optional<std::string> Refuse(const std::string& id, const std::string& why) {
    Engine::Log::Warning("LevelPackage", "refusing picture " + id + ": " + why);
    return why;
}

// An archive that declares more than maxTotal is refused whole, as unpacking it would be.
bool WithinLimit(const Engine::Zip::Archive& archive, const std::string& label, uint64_t maxTotal) {
    if (const uint64_t total = archive.DeclaredTotal(); total > maxTotal) {
        Engine::Log::Warning("LevelPackage", label + ": refused, its entries declare " + std::to_string(total) +
                                                 " bytes, more than the limit of " + std::to_string(maxTotal));
        return false;
    }
    return true;
}

std::optional<std::string> MarkRefusal(const std::string& id, uint64_t markBytes) {
    if (markBytes <= DrawMarkData::MaxBytes)
        return std::nullopt;
    return Refuse(id, "its mark data of " + std::to_string(markBytes) + " bytes is more than the limit of " +
                          std::to_string(DrawMarkData::MaxBytes));
}

} // namespace

std::optional<std::string> LevelPackage::Refusal(const std::string& id, std::string_view zone, std::string_view colour,
                                                 std::string_view grey, uint64_t markBytes) {
    const std::pair<const char*, std::string_view> images[] = {{"zone map", zone}, {"colour picture", colour}, {"line art", grey}};
    std::optional<Engine::ImageSize> first;
    for (const auto& [what, bytes] : images) {
        auto size = Engine::ReadImageSize(bytes.substr(0, HeaderBytes));
        if (!size)
            return Refuse(id, std::string("the ") + what + " has no readable image header");
        if (size->width > Engine::MaxImageSide || size->height > Engine::MaxImageSide)
            return Refuse(id, std::string("the ") + what + " is " + Describe(*size) + " pixels, more than " +
                                  std::to_string(Engine::MaxImageSide) + " a side");
        if (first && !(*size == *first))
            return Refuse(id, std::string("the ") + what + " is " + Describe(*size) + " pixels, the zone map " + Describe(*first));
        first = first.value_or(*size);
    }
    return MarkRefusal(id, markBytes);
}

std::optional<std::string> LevelPackage::Refusal(const std::string& dir, const std::string& id) {
    std::error_code ec;
    const auto markBytes = std::filesystem::file_size(dir + MarkName(id), ec);
    return Refusal(id, FileHead(dir + ZoneName(id)), FileHead(dir + ColorName(id)), FileHead(dir + GreyName(id)),
                   ec ? 0 : uint64_t(markBytes));
}

std::optional<LevelPackage::Files> LevelPackage::Unpack(const std::string& outerPath, const std::string& id,
                                                        const std::string& outerPw, const std::string& innerPw,
                                                        uint64_t maxTotal) {
    auto outer = Engine::Zip::Archive::Open(outerPath);
    if (!outer || !WithinLimit(*outer, outerPath, maxTotal))
        return std::nullopt;
    const auto innerAt = outer->Find(InnerName(id));
    if (!innerAt)
        return std::nullopt;
    auto innerBytes = outer->Read(*innerAt, outerPw);
    if (!innerBytes)
        return std::nullopt;
    outer.reset();
    const std::string innerLabel = outerPath + ":" + InnerName(id);
    auto inner = Engine::Zip::Archive::FromBytes(std::move(*innerBytes), innerLabel);
    if (!inner || !WithinLimit(*inner, innerLabel, maxTotal))
        return std::nullopt;

    Files files;
    const std::string folder = id + "/";
    const std::array<std::pair<std::string, std::string*>, 4> wanted = {{{folder + ColorName(id), &files.colour},
                                                                         {folder + ZoneName(id), &files.zone},
                                                                         {folder + GreyName(id), &files.grey},
                                                                         {folder + MarkName(id), &files.mark}}};
    std::array<std::optional<size_t>, 4> at;
    for (size_t i = 0; i < wanted.size(); ++i)
        if (!(at[i] = inner->Find(wanted[i].first))) {
            Engine::Log::Warning("LevelPackage", "picture " + id + " lacks " + wanted[i].first);
            return std::nullopt;
        }
    // The mark data's declared size bounds what reading it can give, so it is checked first.
    if (MarkRefusal(id, inner->DeclaredSize(*at[3])))
        return std::nullopt;
    // ZipCrypto deciphers one byte after the other: the files' own threads are what makes
    // the larger ones cost no more than the largest.
    std::array<bool, 4> read{};
    {
        std::vector<std::jthread> workers;
        for (size_t i = 1; i < wanted.size(); ++i)
            workers.emplace_back([&, i] {
                if (auto bytes = inner->Read(*at[i], innerPw))
                    *wanted[i].second = std::move(*bytes), read[i] = true;
            });
        if (auto bytes = inner->Read(*at[0], innerPw))
            *wanted[0].second = std::move(*bytes), read[0] = true;
    }
    for (bool ok : read)
        if (!ok)
            return std::nullopt;
    if (Refusal(id, files.zone, files.colour, files.grey, files.mark.size()))
        return std::nullopt;
    return files;
}

} // namespace Brimora::GamePlay
