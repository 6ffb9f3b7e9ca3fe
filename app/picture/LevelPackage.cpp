/*
 * Opens a picture's package, a zip within a zip, in memory and hands out its four files once they
 * pass a series of checks. Open and OpenBytes differ only in where the outer archive comes from;
 * both end in OpenOuter, which deciphers the inner package, finds the four entries and tests
 * declared sizes and image headers before it returns an Opened. Opened::Read then extracts one
 * file per call: Unpack runs four such reads in parallel, PackageColour a single one. The folder
 * form of Refusal applies the same header checks to files already on disk.
 */
#include "app/picture/LevelPackage.h"

#include "app/core/DefineUtility.h"
#include "app/picture/DrawMarkData.h"
#include "engine/assets/Zip.h"
#include "engine/core/Log.h"
#include "engine/gfx/ImageCodec.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace Brimora::GamePlay {

namespace {

// Far more than the markers before a JPEG's frame header take in any real file.
constexpr size_t HeaderBytes = size_t{256} << 10;

// A shorter file gives just its own bytes, and one that cannot be opened gives an empty string,
// because gcount is then 0.
std::string FileHead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(HeaderBytes, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    return head;
}

std::string Describe(Engine::ImageSize size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

// Hands the reason back so that a check can log and return in one statement; OpenOuter calls it
// for the log line alone.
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

// A stored or deflated JPEG takes about what it holds; zero padding deflates a
// thousandfold. The shipped packages are at 1.0.
constexpr uint64_t MaxImageCompressionRatio = 4;

// Why an entry read through a password is refused, or none: one stored in clear (a package
// the content tool never made), or one that inflates far beyond what its kind does.
std::optional<std::string> EntryRefusal(const Engine::Zip::Archive& archive, size_t at, bool enciphered, uint64_t maxRatio) {
    const std::string& name = archive.Name(at);
    if (enciphered && !archive.Encrypted(at))
        return name + " is not enciphered";
    const uint64_t declared = archive.DeclaredSize(at), stored = archive.CompressedSize(at);
    // The division drops the remainder: 40,000 bytes from 10,000 stored gives 4 and is refused,
    // 39,999 gives 3 and passes. A maxRatio of 0 turns the test off, entries up to 4096 bytes skip
    // it, and the max keeps a stored size of 0 from dividing by zero.
    if (maxRatio > 0 && declared > 4096 && declared / std::max<uint64_t>(stored, 1) >= maxRatio)
        return name + " inflates from " + std::to_string(stored) + " to " + std::to_string(declared) +
               " bytes, more than " + std::to_string(maxRatio) + " times";
    return std::nullopt;
}

} // namespace

// Both sides are widened before multiplying, so a large picture cannot overflow a narrower type. A
// 2000 x 1500 picture may declare 3,000,000 + 262,144 = 3,262,144 bytes.
uint64_t LevelPackage::ImageByteBound(Engine::ImageSize size) {
    // A byte a pixel is five times what the densest shipped picture takes (about 0.2), and
    // a long header (a colour profile, say) fits in the rest.
    return uint64_t(size.width) * uint64_t(size.height) + (uint64_t{256} << 10);
}

bool LevelPackage::EndsAtItsEndMarker(std::string_view image) {
    switch (Engine::SniffImageFormat(image)) {
    case Engine::ImageFormat::Jpeg:
        // The size test must come first, as size() - 2 would wrap on a shorter text. The casts
        // matter where char is signed: 0xFF would otherwise compare as -1.
        return image.size() >= 2 && uint8_t(image[image.size() - 2]) == 0xFF && uint8_t(image.back()) == 0xD9;
    case Engine::ImageFormat::Png:
        // The four bytes after IEND are the chunk's CRC, which is constant because the chunk
        // carries no data.
        return image.ends_with(std::string_view("IEND\xAE\x42\x60\x82", 8));
    case Engine::ImageFormat::Unknown:
        break;
    }
    return true; // not an image: its decoder refuses it
}

std::optional<std::string> LevelPackage::Refusal(const std::string& id, std::string_view zone, std::string_view colour,
                                                 std::string_view grey, uint64_t markBytes) {
    // The zone map comes first because its size is the one the other two are compared with.
    const std::pair<const char*, std::string_view> images[] = {{"zone map", zone}, {"colour picture", colour}, {"line art", grey}};
    std::optional<Engine::ImageSize> first;
    for (const auto& [what, bytes] : images) {
        // Cutting to HeaderBytes makes whole files and mere prefixes of that length give the same
        // answer.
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
    if (markBytes > DrawMarkData::MaxBytes)
        return Refuse(id, "its mark data of " + std::to_string(markBytes) + " bytes is more than the limit of " +
                              std::to_string(DrawMarkData::MaxBytes));
    return std::nullopt;
}

std::optional<std::string> LevelPackage::Refusal(const std::string& dir, const std::string& id) {
    std::error_code ec;
    // The error code keeps a missing file from throwing; its size then counts as 0, so missing
    // mark data is no reason for refusal here.
    const auto markBytes = std::filesystem::file_size(dir + MarkName(id), ec);
    return Refusal(id, FileHead(dir + ZoneName(id)), FileHead(dir + ColorName(id)), FileHead(dir + GreyName(id)),
                   ec ? 0 : uint64_t(markBytes));
}

// Defined here and not in the header, where Archive is only declared: unique_ptr needs the
// complete type to delete it.
LevelPackage::Opened::~Opened() = default;

std::optional<std::string> LevelPackage::Opened::Read(File file) const {
    // The enum value is the index into at, so the order of File must match the names OpenOuter
    // looks up and the slots Unpack fills.
    auto bytes = inner->Read(at[size_t(file)], password);
    // Bytes after the end marker (a PNG's end chunk) are never decoded, only carried: a way
    // to make a package cost memory its picture does not need.
    if (bytes && file != File::Mark && !EndsAtItsEndMarker(*bytes)) {
        Refuse(id, inner->Name(at[size_t(file)]) + " holds data after its end marker");
        return std::nullopt;
    }
    return bytes;
}

std::shared_ptr<const LevelPackage::Opened> LevelPackage::Open(const std::string& outerPath, const std::string& id,
                                                               const std::string& outerPw, const std::string& innerPw,
                                                               uint64_t maxTotal) {
    return OpenOuter(Engine::Zip::Archive::Open(outerPath), outerPath, id, outerPw, innerPw, maxTotal);
}

std::shared_ptr<const LevelPackage::Opened> LevelPackage::OpenBytes(std::string outerBytes, const std::string& label,
                                                                    const std::string& id, const std::string& outerPw,
                                                                    const std::string& innerPw, uint64_t maxTotal) {
    return OpenOuter(Engine::Zip::Archive::FromBytes(std::move(outerBytes), label), label, id, outerPw, innerPw, maxTotal);
}

std::shared_ptr<const LevelPackage::Opened> LevelPackage::OpenOuter(std::unique_ptr<Engine::Zip::Archive> outer,
                                                                    const std::string& outerPath, const std::string& id,
                                                                    const std::string& outerPw, const std::string& innerPw,
                                                                    uint64_t maxTotal) {
    // Archives that failed to open, from a path or from bytes, arrive here as null.
    if (!outer || !WithinLimit(*outer, outerPath, maxTotal))
        return nullptr;
    const auto innerAt = outer->Find(InnerName(id));
    if (!innerAt) {
        Engine::Log::Warning("LevelPackage", outerPath + " lacks " + InnerName(id));
        return nullptr;
    }
    // Encryption is demanded only when there is an outer password to read with.
    if (auto why = EntryRefusal(*outer, *innerAt, !outerPw.empty(), MaxImageCompressionRatio)) {
        Refuse(id, *why);
        return nullptr;
    }
    auto innerBytes = outer->Read(*innerAt, outerPw);
    if (!innerBytes)
        return nullptr;
    // Nothing below needs the outer archive, so what it holds is released before the inner one is
    // opened.
    outer.reset();
    const std::string innerLabel = outerPath + ":" + InnerName(id);
    // make_shared cannot reach the private constructor; new can, as LevelPackage is a friend.
    std::shared_ptr<Opened> opened(new Opened);
    opened->inner = Engine::Zip::Archive::FromBytes(std::move(*innerBytes), innerLabel);
    opened->password = innerPw;
    opened->id = id;
    const Engine::Zip::Archive* inner = opened->inner.get();
    if (!inner || !WithinLimit(*inner, innerLabel, maxTotal))
        return nullptr;
    const std::string folder = id + "/";
    // In the order of Opened::File, images first: the loops below rely on indexes 0 to 2 being
    // images and 3 the mark data.
    const std::string names[] = {folder + ColorName(id), folder + ZoneName(id), folder + GreyName(id), folder + MarkName(id)};
    for (size_t i = 0; i < opened->at.size(); ++i) {
        const auto at = inner->Find(names[i]);
        if (!at) {
            Engine::Log::Warning("LevelPackage", "picture " + id + " lacks " + names[i]);
            return nullptr;
        }
        opened->at[i] = *at;
        const bool image = i < 3;
        // The mark data gets no ratio limit, since JSON text can deflate far better than a JPEG.
        if (auto why = EntryRefusal(*inner, *at, !innerPw.empty(), image ? MaxImageCompressionRatio : 0)) {
            Refuse(id, *why);
            return nullptr;
        }
    }
    // A header is in a file's first few kilobytes; a JPEG's may come after long markers.
    std::string heads[3];
    for (size_t i = 0; i < 3; ++i) {
        // Most of the deciphering is saved when 16 KiB is enough; otherwise the prefix is read
        // again at 256 KiB. If that shows no header either, Refusal below reports it.
        auto head = inner->ReadPrefix(opened->at[i], innerPw, size_t{16} << 10);
        if (head && !Engine::ReadImageSize(*head))
            head = inner->ReadPrefix(opened->at[i], innerPw, HeaderBytes);
        if (!head)
            return nullptr;
        heads[i] = std::move(*head);
    }
    // Reading the mark data gives no more than it declares, so its declared size is what counts.
    if (Refusal(id, heads[1], heads[0], heads[2], inner->DeclaredSize(opened->at[3])))
        return nullptr;
    // Each image within what its size needs: the sizes passed Refusal, so they are readable.
    for (size_t i = 0; i < 3; ++i) {
        const auto size = Engine::ReadImageSize(heads[i]);
        const uint64_t declared = inner->DeclaredSize(opened->at[i]), bound = ImageByteBound(*size);
        if (declared > bound) {
            Refuse(id, inner->Name(opened->at[i]) + " declares " + std::to_string(declared) + " bytes, more than the " +
                           std::to_string(bound) + " a " + Describe(*size) + " picture needs");
            return nullptr;
        }
    }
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
    // Each element is its own memory location, so the workers can set their flags without a lock;
    // the packed bits of a vector<bool> would race.
    std::array<bool, 4> read{};
    {
        // The jthreads join when this block ends, so files and read are complete before they are
        // looked at below.
        std::vector<std::jthread> workers;
        for (size_t i = 0; i < read.size(); ++i)
            workers.emplace_back([&, i] {
                if (auto bytes = opened->Read(Opened::File(i)))
                    *slots[i] = std::move(*bytes), read[i] = true;
            });
    }
    // One failed read discards the other files too.
    for (bool ok : read)
        if (!ok)
            return std::nullopt;
    return files;
}

std::optional<std::string> PackageColour(const std::string& outerPath, std::optional<std::string> downloaded,
                                         const std::string& id) {
    using Utility::DefineUtility;
    // When downloaded is given, even as an empty string, its bytes are moved into the archive and
    // outerPath serves only as the label in logs; the file there is not opened.
    const auto opened = downloaded ? LevelPackage::OpenBytes(std::move(*downloaded), outerPath, id, DefineUtility::OutterPw(),
                                                             DefineUtility::InnerPw(), DefineUtility::PackageUnpackedLimit)
                                   : LevelPackage::Open(outerPath, id, DefineUtility::OutterPw(), DefineUtility::InnerPw(),
                                                        DefineUtility::PackageUnpackedLimit);
    return opened ? opened->Read(LevelPackage::Opened::File::Colour) : std::nullopt;
}

} // namespace Brimora::GamePlay
