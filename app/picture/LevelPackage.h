#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

    // Why the unpacked picture files in dir (ending with "/") must not be opened, logged,
    // or none: an image over the side limit, the three images not all of one size, mark
    // data over its byte limit. Only the images' headers are read, so a refusal costs no
    // pixel memory. Safe on a worker thread.
    static std::optional<std::string> Refusal(const std::string& dir, const std::string& id);
    // The same checks on the files' bytes (an image's first bytes are enough).
    static std::optional<std::string> Refusal(const std::string& id, std::string_view zone, std::string_view colour,
                                              std::string_view grey, uint64_t markBytes);

    // The four picture files, in memory.
    struct Files {
        std::string colour, zone, grey, mark;
    };
    // Unpacks the outer package at outerPath into memory, as unpacking it into a folder would
    // but without writing a file: the inner package is deciphered from it, the four picture
    // files are deciphered from that side by side, each on its own thread, and the files are
    // checked as Refusal checks them. Either package declaring more than maxTotal bytes is
    // refused before anything is read. None, logged, when the package cannot be had whole.
    // Safe on a worker thread.
    static std::optional<Files> Unpack(const std::string& outerPath, const std::string& id, const std::string& outerPw,
                                       const std::string& innerPw, uint64_t maxTotal);
};

} // namespace Brimora::GamePlay
