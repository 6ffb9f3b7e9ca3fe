#include "app/data/CatalogueFetch.h"

#include "app/core/DefineUtility.h"

#include "engine/core/Log.h"
#include "engine/net/Gzip.h"
#include "engine/net/HttpClient.h"

namespace Brimora::Module {

std::shared_ptr<Engine::HttpRequest> RequestCatalogueFile(const std::string& url, CatalogueFile kind) {
    static const Engine::HttpHeaders dataHeaders = {{"accept-encoding", "gzip"}, {"user-agent", "gzip"}};
    using Utility::DefineUtility;
    const bool data = kind == CatalogueFile::Data;
    return Engine::HttpClient::Instance().Get(url, data ? dataHeaders : Engine::HttpHeaders{},
                                              data ? DefineUtility::DataFileByteLimit : DefineUtility::CheckFileByteLimit);
}

std::optional<std::string> CatalogueText(const Engine::HttpRequest& request, CatalogueFile kind) {
    if (!request.Succeeded())
        return std::nullopt;
    const std::string& body = request.Body();
    if (kind == CatalogueFile::Data && Engine::Gzip::LooksCompressed(body)) {
        auto text = Engine::Gzip::Decompress(body, Utility::DefineUtility::DataFileInflatedLimit);
        if (!text)
            Engine::Log::Warning("PlayerMgr", "refused a compressed catalogue body of " + std::to_string(body.size()) +
                                                  " bytes: damaged, or more than " +
                                                  std::to_string(Utility::DefineUtility::DataFileInflatedLimit) + " bytes inflated");
        return text;
    }
    return body;
}

Engine::Task<std::optional<std::string>> FetchCatalogueText(std::string url, CatalogueFile kind) {
    auto request = RequestCatalogueFile(url, kind);
    co_await request;
    co_return CatalogueText(*request, kind);
}

Engine::Task<std::optional<std::string>> FetchCatalogueBody(std::string url) {
    auto request = Engine::HttpClient::Instance().Get(url, {}, Utility::DefineUtility::PackageByteLimit);
    co_await request;
    if (!request->Succeeded())
        co_return std::nullopt;
    co_return request->Body();
}

} // namespace Brimora::Module
