/*
 * Opens a picture's two nested zip packages in memory and decides from sizes and image headers
 * alone whether its files may be used. Open walks from the outer archive to the inner one, locates
 * the four files and passes the image heads through Refusal; only then does a caller get an Opened
 * to read from. Unpack builds on Open and reads the files in parallel. One order, colour, zone,
 * grey, mark, is shared by the File enum, the entry table and the output slots, so a change to it
 * must be made in all of them.
 */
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

// Returns at most HeaderBytes bytes; a shorter file gives its whole content, and one that cannot
// be opened gives an empty string, since gcount is then 0.
std::string FileHead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(HeaderBytes, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    return head;
}

std::string Describe(Engine::ImageSize size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

// Hands the reason back after logging it, so that each check can log and return in one statement.
std::optional<std::string> Refuse(const std::string& id, const std::string& why) {
    Engine::Log::Warning("LevelPackage", "refusing picture " + id + ": " + why);
    return why;
}

// An archive that declares more than maxTotal is refused whole, as unpacking it would be.
bool WithinLimit(const Engine::Zip::Archive& archive, const std::string& label, uint64_t maxTotal) {
    // A total exactly equal to the limit still passes.
    if (const uint64_t total = archive.DeclaredTotal(); total > maxTotal) {
        Engine::Log::Warning("LevelPackage", label + ": refused, its entries declare " + std::to_string(total) +
                                                 " bytes, more than the limit of " + std::to_string(maxTotal));
        return false;
    }
    return true;
}

} // namespace

// The zone map comes first because its size becomes the one the other two must match. With a zone
// map of 1000 x 800 and a colour picture of 1000 x 799, the second pass returns "the colour
// picture is 1000 x 799 pixels, the zone map 1000 x 800".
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
        // Keeps the zone map's size on later passes; only the first pass finds it empty and stores
        // its own.
        first = first.value_or(*size);
    }
    if (markBytes > DrawMarkData::MaxBytes)
        return Refuse(id, "its mark data of " + std::to_string(markBytes) + " bytes is more than the limit of " +
                              std::to_string(DrawMarkData::MaxBytes));
    return std::nullopt;
}

std::optional<std::string> LevelPackage::Refusal(const std::string& dir, const std::string& id) {
    // On failure file_size returns the largest possible value, which would look like oversized
    // mark data; ec turns that case into 0, so a missing mark file is not refused for its size.
    std::error_code ec;
    const auto markBytes = std::filesystem::file_size(dir + MarkName(id), ec);
    return Refusal(id, FileHead(dir + ZoneName(id)), FileHead(dir + ColorName(id)), FileHead(dir + GreyName(id)),
                   ec ? 0 : uint64_t(markBytes));
}

// Defined here because the header only declares Archive, and unique_ptr needs the complete type to
// destroy it.
LevelPackage::Opened::~Opened() = default;

// The enum value is the index into the entry table that Open filled.
std::optional<std::string> LevelPackage::Opened::Read(File file) const { return inner->Read(at[size_t(file)], password); }

std::shared_ptr<const LevelPackage::Opened> LevelPackage::Open(const std::string& outerPath, const std::string& id,
                                                               const std::string& outerPw, const std::string& innerPw,
                                                               uint64_t maxTotal) {
    auto outer = Engine::Zip::Archive::Open(outerPath);
    if (!outer || !WithinLimit(*outer, outerPath, maxTotal))
        return nullptr;
    const auto innerAt = outer->Find(InnerName(id));
    if (!innerAt)
        return nullptr;
    auto innerBytes = outer->Read(*innerAt, outerPw);
    if (!innerBytes)
        return nullptr;
    // The inner package's bytes are already in innerBytes, so the outer archive can be let go
    // before the inner one is opened and the files are read.
    outer.reset();
    const std::string innerLabel = outerPath + ":" + InnerName(id);
    // The constructor is private, which std::make_shared could not reach; LevelPackage can as a
    // friend.
    std::shared_ptr<Opened> opened(new Opened);
    opened->inner = Engine::Zip::Archive::FromBytes(std::move(*innerBytes), innerLabel);
    opened->password = innerPw;
    const Engine::Zip::Archive* inner = opened->inner.get();
    if (!inner || !WithinLimit(*inner, innerLabel, maxTotal))
        return nullptr;
    const std::string folder = id + "/";
    // Must stay in the order of the File enum, as position i here becomes at[i].
    const std::string names[] = {folder + ColorName(id), folder + ZoneName(id), folder + GreyName(id), folder + MarkName(id)};
    for (size_t i = 0; i < opened->at.size(); ++i) {
        const auto at = inner->Find(names[i]);
        if (!at) {
            Engine::Log::Warning("LevelPackage", "picture " + id + " lacks " + names[i]);
            return nullptr;
        }
        opened->at[i] = *at;
    }
    // A header is in a file's first few kilobytes; a JPEG's may come after long markers.
    std::string heads[3];
    // Covers the three images only; the mark data, entry 3, is judged by its declared size. Most
    // of the work is saved by trying 16 KiB first and deciphering up to 256 KiB only if that
    // prefix shows no image size. An entry that cannot be read at all ends the opening.
    for (size_t i = 0; i < 3; ++i) {
        auto head = inner->ReadPrefix(opened->at[i], innerPw, size_t{16} << 10);
        if (head && !Engine::ReadImageSize(*head))
            head = inner->ReadPrefix(opened->at[i], innerPw, HeaderBytes);
        if (!head)
            return nullptr;
        // Stored in entry order, so heads[0] is the colour picture and heads[1] the zone map,
        // whereas Refusal takes the zone map first.
        heads[i] = std::move(*head);
    }
    // Reading the mark data gives no more than it declares, so its declared size is what counts.
    if (Refusal(id, heads[1], heads[0], heads[2], inner->DeclaredSize(opened->at[3])))
        return nullptr;
    return opened;
}

std::optional<LevelPackage::Files> LevelPackage::Unpack(const std::string& outerPath, const std::string& id,
                                                        const std::string& outerPw, const std::string& innerPw,
                                                        uint64_t maxTotal) {
    const auto opened = Open(outerPath, id, outerPw, innerPw, maxTotal);
    if (!opened)
        return std::nullopt;
    Files files;
    std::string* slots[] = {&files.colour, &files.zone, &files.grey, &files.mark};
    // Each worker writes only its own slot and its own flag. These are separate bool objects, so
    // no lock is needed, which the packed bits of a std::vector<bool> would not allow.
    std::array<bool, 4> read{};
    {
        // Leaving this block joins the threads, so the flags and strings are complete before they
        // are looked at below.
        std::vector<std::jthread> workers;
        for (size_t i = 0; i < read.size(); ++i)
            workers.emplace_back([&, i] {
                if (auto bytes = opened->Read(Opened::File(i)))
                    *slots[i] = std::move(*bytes), read[i] = true;
            });
    }
    // One failed file drops the whole result; a partly filled Files is never returned.
    for (bool ok : read)
        if (!ok)
            return std::nullopt;
    return files;
}

} // namespace Brimora::GamePlay
