#pragma once

#include "engine/core/Task.h"

#include <memory>
#include <optional>
#include <string>

namespace Engine {
class HttpRequest;
struct HttpResponse;
}

namespace Brimora::Module {

enum class CatalogueFile { Data, Check };

// What the server said identifies the copy of a data file the player holds. Sent back, an
// unchanged file costs a 304 and no body. Kept in "<name>.tag" beside "<name>.dat", with the
// check text of the copy it belongs to: a copy written since by anything else (the shipped
// archive, a repair) no longer matches, and its validators are not sent.
struct CatalogueValidators {
    std::string etag;
    std::string lastModified;
};
// The validators stored for `name` in `dir`, when they belong to the copy whose check text is
// `check`; none otherwise (missing, damaged, stale).
std::optional<CatalogueValidators> LoadValidators(const std::string& dir, const std::string& name, const std::string& check);
// Stores the validators of a response for the copy written from it; a response without any
// leaves none. Call after the copy and its check file are written.
void SaveValidators(const std::string& dir, const std::string& name, const std::string& check, const Engine::HttpResponse& response);

// Starts the GET of a catalogue file now, so several can be under way at once; read the
// answer with CatalogueText once the request is done. With validators the request is
// conditional: NotModified() on the request when the held copy is current.
std::shared_ptr<Engine::HttpRequest> RequestCatalogueFile(const std::string& url, CatalogueFile kind,
                                                          const std::optional<CatalogueValidators>& validators = std::nullopt);
// The text of a finished catalogue request, as FetchCatalogueText delivers it.
std::optional<std::string> CatalogueText(const Engine::HttpRequest& request, CatalogueFile kind);

// GETs a catalogue file. Data files are asked for with the gzip headers and their body is
// inflated when it starts with the gzip magic; check files are taken as sent. None when the
// request fails or a gzip body is broken.
Engine::Task<std::optional<std::string>> FetchCatalogueText(std::string url, CatalogueFile kind);
// The raw body of a GET without extra headers (level packages); none on failure.
Engine::Task<std::optional<std::string>> FetchCatalogueBody(std::string url);

} // namespace Brimora::Module
