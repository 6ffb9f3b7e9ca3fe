#pragma once

#include "app/picture/DrawProgress.h"
#include "app/picture/LevelPackage.h"
#include "engine/core/Task.h"
#include "engine/gfx/ImageCodec.h"

#include <optional>
#include <string>

namespace Brimora::Utility {

// The player's painting as it stands, at the picture's full size: the line art over the
// colours of the zones filled so far, paper where nothing is filled yet; the same layers the
// colouring screen draws. None when the files cannot be read or do not fit together.
std::optional<Engine::DecodedImage> PaintingOf(const GamePlay::LevelPackage::Files& files, const std::string& id,
                                               const GamePlay::DrawProgress& progress);

// The painting of picture `id` from its package on the device (the cached or the shipped
// one) and its stored progress, written as a JPEG into `dir` on a worker; its path, or empty.
Engine::Task<std::string> ExportPainting(std::string id, std::string dir);

} // namespace Brimora::Utility
