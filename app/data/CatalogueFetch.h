#pragma once

#include "engine/core/Task.h"

#include <optional>
#include <string>

namespace Brimora::Module {

enum class CatalogueFile { Data, Check };

// GETs a catalogue file. Data files are asked for with the gzip headers and their body is
// inflated when it starts with the gzip magic; check files are taken as sent. None when the
// request fails or a gzip body is broken.
Engine::Task<std::optional<std::string>> FetchCatalogueText(std::string url, CatalogueFile kind);
// The raw body of a GET without extra headers (level packages); none on failure.
Engine::Task<std::optional<std::string>> FetchCatalogueBody(std::string url);

} // namespace Brimora::Module
