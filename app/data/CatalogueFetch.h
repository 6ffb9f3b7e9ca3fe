#pragma once

#include "engine/core/Task.h"

#include <memory>
#include <optional>
#include <string>

namespace Engine {
class HttpRequest;
}

namespace Brimora::Module {

enum class CatalogueFile { Data, Check };

// Starts the GET of a catalogue file now, so several can be under way at once; read the
// answer with CatalogueText once the request is done.
std::shared_ptr<Engine::HttpRequest> RequestCatalogueFile(const std::string& url, CatalogueFile kind);
// The text of a finished catalogue request, as FetchCatalogueText delivers it.
std::optional<std::string> CatalogueText(const Engine::HttpRequest& request, CatalogueFile kind);

// GETs a catalogue file. Data files are asked for with the gzip headers and their body is
// inflated when it starts with the gzip magic; check files are taken as sent. None when the
// request fails or a gzip body is broken.
Engine::Task<std::optional<std::string>> FetchCatalogueText(std::string url, CatalogueFile kind);
// The raw body of a GET without extra headers (level packages); none on failure.
Engine::Task<std::optional<std::string>> FetchCatalogueBody(std::string url);

} // namespace Brimora::Module
