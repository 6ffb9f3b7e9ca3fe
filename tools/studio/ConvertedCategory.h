#pragma once

#include "engine/core/Result.h"
#include "tools/studio/Catalogue.h"
#include "tools/studio/Picture.h"

#include <vector>

namespace Brimora::Studio {

// The sample catalogue's category of converted pictures: clip art and gradient
// illustrations drawn as SVG by this file, run through the convert pipeline, so the build
// needs nothing from outside.
inline constexpr const char* ConvertedCategoryId = "clipart";

void AddConvertedEntries(std::vector<CatalogueEntry>& entries);
void AddConvertedCategory(CatalogueRecords& records, const std::vector<CatalogueEntry>& entries);

// An entry's picture: converted from its SVG, or generated from its style.
Engine::Result<Picture> CataloguePicture(const CatalogueEntry& entry, int size);

} // namespace Brimora::Studio
