#include "app/data/CatalogueFetch.h"

#include "app/core/DefineUtility.h"

#include "engine/net/Gzip.h"
#include "engine/net/HttpClient.h"

namespace Brimora::Module {

Engine::Task<std::optional<std::string>> FetchCatalogueText(std::string url, CatalogueFile kind) {
    static const Engine::HttpHeaders dataHeaders = {{"accept-encoding", "gzip"}, {"user-agent", "gzip"}};
    using Utility::DefineUtility;
    const bool data = kind == CatalogueFile::Data;
    auto request = Engine::HttpClient::Instance().Get(url, data ? dataHeaders : Engine::HttpHeaders{},
                                                      data ? DefineUtility::DataFileByteLimit : DefineUtility::CheckFileByteLimit);
    co_await request;
    if (!request->Succeeded())
        co_return std::nullopt;
    const std::string& body = request->Body();
    if (data && Engine::Gzip::LooksCompressed(body))
        co_return Engine::Gzip::Decompress(body, DefineUtility::DataFileInflatedLimit);
    co_return body;
}

Engine::Task<std::optional<std::string>> FetchCatalogueBody(std::string url) {
    auto request = Engine::HttpClient::Instance().Get(url, {}, Utility::DefineUtility::PackageByteLimit);
    co_await request;
    if (!request->Succeeded())
        co_return std::nullopt;
    co_return request->Body();
}

} // namespace Brimora::Module
