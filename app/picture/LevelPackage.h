#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {
struct ImageSize;
namespace Zip {
class Archive;
}
} // namespace Engine

namespace Brimora::GamePlay {

// Names and places of a picture's package and files. The outer package "<id>.pdf" (a zip
// with the outer password) holds "<id>.dat", the inner package (a zip with the inner
// password) which holds the folder "<id>/" with the four picture files.
struct LevelPackage {
    static std::string OuterName(const std::string& id) { return id + ".pdf"; }
    static std::string InnerName(const std::string& id) { return id + ".dat"; }
    static std::string ColorName(const std::string& id) { return id + "_color.jpg"; }
    static std::string ZoneName(const std::string& id) { return id + "_zone.jpg"; }
    static std::string GreyName(const std::string& id) { return id + "_grey.jpg"; }
    static std::string MarkName(const std::string& id) { return id + "_mark.json"; }
    static std::string ThumbnailName(const std::string& id) { return id + "_t.jpg"; }
    // The shipped copy, relative to the shipped-assets directory.
    static std::string ShippedPath(const std::string& id) { return "/Level/" + id + ".pdf"; }

    // The most an image entry of a picture of that size may declare.
    static uint64_t ImageByteBound(Engine::ImageSize size);
    // Whether a JPEG's last bytes are its end marker, a PNG's its end chunk (nothing is
    // carried after it).
    static bool EndsAtItsEndMarker(std::string_view image);

    // Why the unpacked picture files in dir (ending with "/") must not be opened, logged,
    // or none: an image over the side limit, the three images not all of one size, mark
    // data over its byte limit. Only the images' headers are read, so a refusal costs no
    // pixel memory. Safe on a worker thread.
    static std::optional<std::string> Refusal(const std::string& dir, const std::string& id);
    // The same checks on the files' bytes (an image's first bytes are enough).
    static std::optional<std::string> Refusal(const std::string& id, std::string_view zone, std::string_view colour,
                                              std::string_view grey, uint64_t markBytes);

    // A package opened in memory, as unpacking it into a folder would but without writing a
    // file: the inner package deciphered from the outer one, the four picture files found in
    // it, the mark data's declared size within its limit and the three images' headers
    // (deciphered alone) passing Refusal. Each file is then read whole (deciphered, inflated,
    // CRC-checked) on its own, from any thread.
    class Opened {
    public:
        enum class File { Colour, Zone, Grey, Mark };
        ~Opened();
        // None, logged, when the file does not read whole and sound.
        std::optional<std::string> Read(File file) const;

    private:
        friend struct LevelPackage;
        Opened() = default;
        std::unique_ptr<Engine::Zip::Archive> inner;
        std::string password;
        std::string id;
        std::array<size_t, 4> at{};
    };
    // Either package declaring more than maxTotal bytes is refused before anything of it is
    // read, and so is one whose entries are not enciphered where a password is given, whose
    // images inflate far more than images do, or declare more than ImageByteBound; an image
    // with data after its end marker does not read. None, logged, when the package cannot be
    // opened so. Safe on a worker thread.
    static std::shared_ptr<const Opened> Open(const std::string& outerPath, const std::string& id, const std::string& outerPw,
                                              const std::string& innerPw, uint64_t maxTotal);
    // The same on the outer package's bytes (a download not yet written); label names it in logs.
    static std::shared_ptr<const Opened> OpenBytes(std::string outerBytes, const std::string& label, const std::string& id,
                                                   const std::string& outerPw, const std::string& innerPw, uint64_t maxTotal);

    // The four picture files, in memory.
    struct Files {
        std::string colour, zone, grey, mark;
    };
    // Open, then every file read, each on its own thread: ZipCrypto deciphers one byte after
    // the other, so only that makes the larger files cost no more than the largest.
    static std::optional<Files> Unpack(const std::string& outerPath, const std::string& id, const std::string& outerPw,
                                       const std::string& innerPw, uint64_t maxTotal);

private:
    static std::shared_ptr<const Opened> OpenOuter(std::unique_ptr<Engine::Zip::Archive> outer, const std::string& label,
                                                   const std::string& id, const std::string& outerPw,
                                                   const std::string& innerPw, uint64_t maxTotal);
};

// The colour picture's bytes of the package at outerPath, or of the downloaded bytes when
// given, opened with the deployment's passwords and the package bounds. Safe on a worker.
std::optional<std::string> PackageColour(const std::string& outerPath, std::optional<std::string> downloaded,
                                         const std::string& id);

} // namespace Brimora::GamePlay
