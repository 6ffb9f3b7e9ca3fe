#pragma once

#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Texture.h"

#include <optional>
#include <string>

namespace Brimora::Utility {

// The work thumbnail of a finished picture is its colour picture at thumbnail size, PNG bytes
// under the "_t.jpg" name. The session writes it at completion; when a kill or a full disk
// left a finished picture without one, it is made again from the cached package.
class FinishedThumbnail {
public:
    FinishedThumbnail() = delete;

    // Writes `thumb`, already thumbnail-sized, as the picture's work thumbnail. Main thread.
    static bool Save(const Engine::Texture& thumb, const std::string& level);

    // The colour picture of the cached package "<cacheDir><level>.pdf", decoded; none when it
    // is not cached or cannot be read. Read in memory; safe on a worker thread.
    static std::optional<Engine::DecodedImage> ReadCachedColour(const std::string& cacheDir, const std::string& level,
                                                                const std::string& outerPw, const std::string& innerPw);

    // The colour picture scaled to size x size as the session scales it, then saved. Main thread.
    static bool Make(Engine::DecodedImage colour, const std::string& level, int size);
};

} // namespace Brimora::Utility
