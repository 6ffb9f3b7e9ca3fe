#include "app/data/CatalogueFetch.h"

#include "engine/net/Gzip.h"
#include "engine/net/HttpClient.h"

namespace Brimora::Module {

Engine::Task<std::optional<std::string>> FetchCatalogueText(std::string url, CatalogueFile kind) {
    static const Engine::HttpHeaders dataHeaders = {{"accept-encoding", "gzip"}, {"user-agent", "gzip"}};
    auto request = Engine::HttpClient::Instance().Get(url, kind == CatalogueFile::Data ? dataHeaders : Engine::HttpHeaders{});
    co_await request;
    if (!request->Succeeded())
        co_return std::nullopt;
    const std::string& body = request->Body();
    if (kind == CatalogueFile::Data && Engine::Gzip::LooksCompressed(body))
        co_return Engine::Gzip::Decompress(body);
    co_return body;
}

Engine::Task<std::optional<std::string>> FetchCatalogueBody(std::string url) {
    auto request = Engine::HttpClient::Instance().Get(url);
    co_await request;
    if (!request->Succeeded())
        co_return std::nullopt;
    co_return request->Body();
}

} // namespace Brimora::Module
