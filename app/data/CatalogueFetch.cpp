/*
 * Downloads catalogue files and level packages over HTTP, and remembers the validators that let a
 * later request be conditional. A caller loads the validators of its held copy, passes them to
 * RequestCatalogueFile, waits, reads the answer with CatalogueText, and saves the new validators
 * after writing the copy. The two coroutines wrap request, wait and reading into one step, without
 * validators.
 */
#include "app/data/CatalogueFetch.h"

#include "app/core/DefineUtility.h"

#include "engine/core/Log.h"
#include "engine/net/Gzip.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/AtomicFile.h"

#include <filesystem>
#include <sstream>

namespace Brimora::Module {

namespace {

// Three short lines: the check text, the entity tag, the date. Anything longer is not ours.
constexpr uintmax_t ValidatorFileLimit = 1024;

std::string TagPath(const std::string& dir, const std::string& name) { return dir + "/" + name + ".tag"; }

} // namespace

std::optional<CatalogueValidators> LoadValidators(const std::string& dir, const std::string& name, const std::string& check) {
    const std::string path = TagPath(dir, name);
    std::error_code ec;
    // The size is tested before reading, so an oversized file is never pulled into memory; a
    // missing file ends here through ec.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > ValidatorFileLimit || check.empty())
        return std::nullopt;
    auto text = Engine::ReadWholeFile(path);
    if (!text)
        return std::nullopt;
    std::istringstream in(*text);
    std::string stored;
    CatalogueValidators v;
    // An empty tag or date still needs its line: "abc\n\"x\"\n\n" reads as check abc, tag "x" and
    // an empty date, while a file cut short after the tag fails.
    if (!std::getline(in, stored) || !std::getline(in, v.etag) || !std::getline(in, v.lastModified))
        return std::nullopt;
    // The values go back out as request headers, so text read from disk must pass the header check
    // first.
    if (stored != check || (v.etag.empty() && v.lastModified.empty()) || !Engine::IsSendableHeaderValue(v.etag) ||
        !Engine::IsSendableHeaderValue(v.lastModified))
        return std::nullopt;
    return v;
}

void SaveValidators(const std::string& dir, const std::string& name, const std::string& check, const Engine::HttpResponse& response) {
    const std::string path = TagPath(dir, name);
    // With nothing to store, the old tag file is removed so that it cannot outlive the copy it
    // described.
    if (check.empty() || (response.etag.empty() && response.lastModified.empty())) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return;
    }
    std::string error;
    if (!Engine::WriteFileAtomic(path, check + "\n" + response.etag + "\n" + response.lastModified + "\n", &error))
        Engine::Log::Warning("PlayerMgr", "cannot store the validators of " + name + ": " + error);
}

std::shared_ptr<Engine::HttpRequest> RequestCatalogueFile(const std::string& url, CatalogueFile kind,
                                                          const std::optional<CatalogueValidators>& validators) {
    using Utility::DefineUtility;
    const bool data = kind == CatalogueFile::Data;
    Engine::HttpHeaders headers;
    // This assignment replaces the whole list, so it has to come before the conditional header is
    // appended.
    if (data)
        headers = {{"accept-encoding", "gzip"}, {"user-agent", "gzip"}};
    // The entity tag decides when there is one; a date alone is what an older answer gave.
    if (validators && !validators->etag.empty())
        headers.emplace_back("if-none-match", validators->etag);
    else if (validators && !validators->lastModified.empty())
        headers.emplace_back("if-modified-since", validators->lastModified);
    return Engine::HttpClient::Instance().Get(url, headers, data ? DefineUtility::DataFileByteLimit : DefineUtility::CheckFileByteLimit);
}

std::optional<std::string> CatalogueText(const Engine::HttpRequest& request, CatalogueFile kind) {
    if (!request.Succeeded())
        return std::nullopt;
    const std::string& body = request.Body();
    // The body itself decides, not a response header: a data file sent uncompressed is returned as
    // it is.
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

// The url is taken by value because the coroutine keeps its own copy across the wait, when a
// caller's string may be gone.
Engine::Task<std::optional<std::string>> FetchCatalogueText(std::string url, CatalogueFile kind) {
    auto request = RequestCatalogueFile(url, kind);
    co_await request;
    co_return CatalogueText(*request, kind);
}

Engine::Task<std::optional<std::string>> FetchCatalogueBody(std::string url) {
    // Packages have their own byte limit, and the body is not inflated.
    auto request = Engine::HttpClient::Instance().Get(url, {}, Utility::DefineUtility::PackageByteLimit);
    co_await request;
    if (!request->Succeeded())
        co_return std::nullopt;
    co_return request->Body();
}

} // namespace Brimora::Module
