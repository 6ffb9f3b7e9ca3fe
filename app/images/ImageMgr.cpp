// Loads run as tasks on the manager, so a load outlives the client that asked for it. Files
// are read and every image is decoded on a worker (FileRequest::RunJob); only the bookkeeping
// of the pool and the lists happens on the main thread, which is all that touches them.

#include "app/images/ImageMgr.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/CatalogueRecords.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "app/images/FinishedThumbnail.h"
#include "app/picture/LevelPackage.h"
#include "app/picture/SavedWork.h"
#include "engine/assets/FileRequest.h"
#include "engine/core/Log.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Renderer.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace Brimora::Module {

using Utility::DefineUtility;
using Utility::IOUtility;

namespace {

// A thumbnail is a few hundred pixels a side; anything far larger is not one.
constexpr int MaxThumbnailSide = 2048;
// What the largest cell shows (a tablet's, about 500 pixels): a larger thumbnail is decoded
// down to this, so a gallery costs the same whatever size the server's files are.
constexpr int ThumbnailFitSide = 512;
// The player's own thumbnails (and the cache's) are read from disk up to this.
constexpr uintmax_t MaxThumbnailBytes = 8u << 20;

enum class Source { Saved, Cache, Server, Package };

// The line art of the picture's package on the device (the download cache first, then the
// shipped one), as stored; none when neither opens. Safe on a worker thread.
std::optional<std::string> ReadPackageLineArt(const std::string& level, const std::string& outerPw, const std::string& innerPw) {
    for (const std::string& package : GamePlay::LocalPackages(level)) {
        if (!IOUtility::Exists(package))
            continue;
        const auto opened = GamePlay::LevelPackage::Open(package, level, outerPw, innerPw, DefineUtility::PackageUnpackedLimit);
        if (!opened)
            continue;
        if (auto bytes = opened->Read(GamePlay::LevelPackage::Opened::File::Grey); bytes)
            return bytes;
    }
    return std::nullopt;
}

// What a worker hands back: whether the source could be read at all, and the image if the
// bytes were one.
struct Fetch {
    // Kept apart from decoded because the two failures are treated differently: bytes that were
    // read but are no image condemn a local file, while a failed read leaves it in place.
    bool read = false;
    bool decoded = false;
    std::string body;
    Engine::DecodedImage image;
};

bool DecodeInto(Fetch& fetch, int maxSide = MaxThumbnailSide) {
    auto decoded = Engine::DecodeImageToFit(fetch.body, ThumbnailFitSide, maxSide);
    if (!decoded || decoded->width <= 0 || decoded->height <= 0)
        return false;
    fetch.image = std::move(*decoded);
    fetch.decoded = true;
    return true;
}

// A cell shows its thumbnail square, as the server makes them: a picture of another shape
// sits in the middle of a white square instead of being stretched.
void PadToSquare(Engine::DecodedImage& image) {
    const int side = std::max(image.width, image.height);
    if (image.width == image.height)
        return;
    std::vector<uint8_t> square(size_t(side) * size_t(side) * 4, 255);
    const int left = (side - image.width) / 2, bottom = (side - image.height) / 2;
    const size_t rowBytes = size_t(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.argb.begin() + ptrdiff_t(size_t(y) * rowBytes), rowBytes,
                    square.begin() + ptrdiff_t((size_t(y + bottom) * size_t(side) + size_t(left)) * 4));
    image = {side, side, std::move(square)};
}

void DestroyTexture(const std::shared_ptr<Engine::Texture>& texture) {
    if (texture)
        Engine::Renderer::Current().ReleaseTexture(*texture);
}

} // namespace

ThumbnailLease::ThumbnailLease(ImageMgr& owner, std::string picture, std::shared_ptr<Engine::Texture> tex)
    : pool(&owner), id(std::move(picture)), texture(std::move(tex)) {
    owner.Use(id);
}

ThumbnailLease::ThumbnailLease(ThumbnailLease&& other) noexcept
    : pool(std::move(other.pool)), id(std::move(other.id)), texture(std::move(other.texture)) {
    other.pool = {};
    other.id.clear();
    other.texture.reset();
}

ThumbnailLease& ThumbnailLease::operator=(ThumbnailLease&& other) noexcept {
    if (this != &other) {
        Reset();
        pool = std::move(other.pool);
        id = std::move(other.id);
        texture = std::move(other.texture);
        other.pool = {};
        other.id.clear();
        other.texture.reset();
    }
    return *this;
}

void ThumbnailLease::Reset() {
    if (ImageMgr* owner = pool.Get(); owner && texture)
        owner->UnUse(id);
    pool = {};
    id.clear();
    texture.reset();
}

ImageLoadTask::ImageLoadTask(std::string clientId, int kind, Handler callback, FailHandler onFailed)
    : handler(std::move(callback)), failed(std::move(onFailed)), id(std::move(clientId)), type(kind), module(ImageMgr::Instance()) {}

// A task that has run before can be waiting again; it leaves the wait list too, or it would
// start later for a client that no longer shows anything.
void ImageLoadTask::Cancel() {
    if (ImageMgr* mgr = module.Get())
        mgr->RemoveWait(*this);
    if (isRunning)
        isCanceled = true;
}

void ImageLoadTask::Run() {
    isCanceled = false;
    isRunning = true;
}

void ImageMgr::Init() {
    if (isInited)
        return;
    Clear();
    isInited = true;
    // The hook looks the manager up when it fires instead of capturing this, so it holds no stale
    // pointer. Dropping the pooled texture makes the next LoadThumbnail go back to the files.
    if (PlayerMgr* player = PlayerMgr::Instance())
        player->archiveDeleted = [](const std::string& id) {
            if (ImageMgr* images = ImageMgr::Instance())
                images->RemoveTex2D(id);
        };
}

void ImageMgr::LoadThumbnail(const std::shared_ptr<ImageLoadTask>& task) {
    if (!task || task->level.empty())
        return;
    if (texturePool.Contains(task->level)) {
        ThumbnailLease lease = Lease(task->level);
        if (task->handler)
            task->handler(std::move(lease));
        return;
    }
    GoTask(task);
}

// Null means that a slot may be free, and the first waiting task is taken. Any other task runs at
// once when fewer than maxLoadTask loads are running, else it joins the wait list. With the limit
// at 10, the eleventh task waits until EndTask frees a slot.
void ImageMgr::GoTask(std::shared_ptr<ImageLoadTask> task) {
    if (!task) {
        if (waitingTaskList.empty())
            return;
        // Copied, since removing the entry would leave a reference to its key dangling.
        const std::string first = waitingTaskList.begin()->first;
        task = *waitingTaskList.Find(first);
        waitingTaskList.Remove(first);
    }
    if (static_cast<int>(runningTaskList.size()) < maxLoadTask) {
        // Client and picture together, so one client can have two loads running. If it asks for p1
        // and then p2, the p1 load later finds task->level changed and throws its texture away.
        const std::string key = task->id + task->level;
        if (!runningTaskList.Contains(key)) {
            runningTaskList.Add(key, task);
            task->Run();
            StartTask(task);
        } else {
            // This picture is already being loaded for this client; withdrawing the cancel lets
            // that load deliver without a second fetch.
            task->isCanceled = false;
        }
        return;
    }
    waitingTaskList.Add(task->id, task);
}

// Every way out of Load after its first successful lock has to come through here, or the slot
// stays taken and no waiting task is started in its place.
void ImageMgr::EndTask(const std::string& key) {
    runningTaskList.Remove(key);
    GoTask(nullptr);
}

void ImageMgr::RemoveWait(const ImageLoadTask& task) { waitingTaskList.Remove(task.id); }

void ImageMgr::Use(const std::string& id) {
    if (id.empty())
        return;
    if (int* count = curUseHash.Find(id)) {
        ++*count;
        return;
    }
    curUseHash.Add(id, 1);
    // The pool grows with the number of different ids in use: at a size of 10, the eleventh
    // distinct id raises it to 11. UnUse doesn't lower it again.
    poolSize = std::max(poolSize, static_cast<int>(curUseHash.size()));
}

void ImageMgr::UnUse(const std::string& id) {
    if (id.empty())
        return;
    int* count = curUseHash.Find(id);
    if (!count)
        return;
    if (*count > 1)
        --*count;
    else
        curUseHash.Remove(id);
}

ThumbnailLease ImageMgr::Lease(const std::string& id) {
    auto* pooled = texturePool.Find(id);
    return pooled && *pooled ? ThumbnailLease(*this, id, *pooled) : ThumbnailLease();
}

bool ImageMgr::InPool(const std::string& id) const { return texturePool.Contains(id); }

bool ImageMgr::InHash(const std::string& id) const {
    const int* count = curUseHash.Find(id);
    return count && *count > 0;
}

std::shared_ptr<Engine::Texture> ImageMgr::GetTex2D(const std::string& id) const {
    const auto* found = texturePool.Find(id);
    return found ? *found : nullptr;
}

// Returns the texture to use, which need not be tex: if two loads of one picture overlap, the
// second texture is destroyed and the pooled one is shared. When every pooled texture is in use
// nothing can be evicted and tex comes back unpooled, which a client can tell from InPool.
std::shared_ptr<Engine::Texture> ImageMgr::AddTex2D(const std::string& id, std::shared_ptr<Engine::Texture> tex) {
    if (auto* pooled = texturePool.Find(id)) {
        if (tex != *pooled)
            DestroyTexture(tex);
        return *pooled;
    }
    if (static_cast<int>(texturePool.size()) >= poolSize)
        RemoveEnd();
    if (static_cast<int>(texturePool.size()) < poolSize)
        texturePool.Add(id, tex);
    return tex;
}

void ImageMgr::RemoveTex2D(const std::string& id) {
    if (auto* pooled = texturePool.Find(id)) {
        DestroyTexture(*pooled);
        texturePool.Remove(id);
    }
    curUseHash.Remove(id);
}

// Evicts unused textures only until one slot is free. If all are in use it frees none, which is
// why AddTex2D checks the size a second time.
void ImageMgr::RemoveEnd() {
    for (const std::string& id : texturePool.Keys()) {
        if (InHash(id))
            continue;
        RemoveTex2D(id);
        if (static_cast<int>(texturePool.size()) < poolSize)
            return;
    }
}

// Releases textures even when they are in use. Loads already under way aren't stopped and can add
// to the pool again.
void ImageMgr::Clear() {
    for (const auto& [id, texture] : texturePool)
        DestroyTexture(texture);
    texturePool.Clear();
    curUseHash.Clear();
    waitingTaskList.Clear();
    runningTaskList.Clear();
}

void ImageMgr::StartTask(const std::shared_ptr<ImageLoadTask>& task) { StartCoroutine(Load(task)); }

Engine::Task<> ImageMgr::Load(std::weak_ptr<ImageLoadTask> weakTask) {
    ThumbnailLease lease;
    std::string level;
    std::string clientId;
    {
        auto task = weakTask.lock();
        if (!task)
            co_return;
        level = task->level;
        clientId = task->id;
        if (task->isCanceled) {
            EndTask(clientId + level);
            co_return;
        }
    }
    const std::string key = clientId + level;
    // A picture id becomes part of a path and a URL; one that could leave its directory
    // never gets that far.
    if (!IsSafeId(level)) {
        Engine::Log::Warning("ImageMgr", "refused the picture id \"" + level + "\"");
        EndTask(key);
        Failed(weakTask, level);
        co_return;
    }

    GameMgr* game = GameMgr::Instance();
    const std::string dataPath = game->GameThumbnailDir() + level + "_t.jpg";
    // The player's own picture keeps its line-art thumbnail beside its package.
    const bool created = GameMgr::IsCreatedLevel(level);
    const std::string cachePath = (created ? game->CreatedDir() : game->ThumbnailCacheDir()) + level + ".jpg";
    if (PlayerMgr* player = PlayerMgr::Instance();
        player && player->GetState(level) == LevelState::Finished && !IOUtility::Exists(dataPath))
        co_await RestoreFinishedThumbnail(level);
    Source source = Source::Server;
    if (IOUtility::Exists(dataPath))
        source = Source::Saved;
    else if (IOUtility::Exists(cachePath))
        source = Source::Cache;

    auto fetch = std::make_shared<Fetch>();
    if (source == Source::Server && Engine::Platform::Device().IsNetworkReachable()) {
        // A larger answer fails as the request (HttpClient logs it).
        auto request = Engine::HttpClient::Instance().Get(IOUtility::PdfJpgUrl(level), {}, DefineUtility::ThumbnailByteLimit);
        co_await request;
        if (request->Succeeded()) {
            fetch->read = true;
            fetch->body = request->Body();
            auto decode = Engine::FileRequest::RunJob([fetch] { return DecodeInto(*fetch); });
            co_await decode;
            decode->Succeeded();
        }
    } else if (source != Source::Server) {
        const std::string path = source == Source::Saved ? dataPath : cachePath;
        auto read = Engine::FileRequest::RunJob([fetch, path] {
            std::error_code ec;
            const auto size = std::filesystem::file_size(path, ec);
            if (ec || size > MaxThumbnailBytes)
                return false;
            auto bytes = Engine::ReadWholeFile(path);
            if (!bytes)
                return false;
            fetch->read = true;
            fetch->body = std::move(*bytes);
            return DecodeInto(*fetch);
        });
        co_await read;
        read->Succeeded();
    }
    // Offline, or the server did not answer with a picture: a package on the device holds
    // the line art the server's thumbnail is made from.
    if (source == Source::Server && !fetch->decoded && GamePlay::PackageOnDevice(level)) {
        source = Source::Package;
        auto read = Engine::FileRequest::RunJob([fetch, level, outer = DefineUtility::OutterPw(), inner = DefineUtility::InnerPw()] {
            auto bytes = ReadPackageLineArt(level, outer, inner);
            if (!bytes)
                return false;
            fetch->read = true;
            fetch->body = std::move(*bytes);
            if (!DecodeInto(*fetch, Engine::MaxImageSide)) // the picture's own size
                return false;
            PadToSquare(fetch->image);
            return true;
        });
        co_await read;
        read->Succeeded();
    }
    if (source == Source::Server && !Engine::Platform::Device().IsNetworkReachable())
        WatchNetwork();

    if (fetch->read) {
        auto task = weakTask.lock();
        std::shared_ptr<Engine::Texture> texture;
        if (fetch->decoded)
            texture = Engine::Texture::FromArgb(fetch->image.width, fetch->image.height, std::move(fetch->image.argb));
        if (!task || task->isCanceled || task->level != level) {
            DestroyTexture(texture);
        } else if (texture) {
            texture->filter = Engine::FilterMode::Bilinear;
            std::shared_ptr<Engine::Texture> pooled = AddTex2D(level, std::move(texture));
            pooled->name = level;
            lease = ThumbnailLease(*this, level, std::move(pooled));
            if (source == Source::Server)
                IOUtility::SaveImage(fetch->body, game->ThumbnailCacheDir(), level + ".jpg");
        } else if (source == Source::Saved || source == Source::Cache) {
            Engine::Log::Warning("ImageMgr", "dropped an unreadable thumbnail file of " + level);
            if (source == Source::Saved || !created)
                IOUtility::DelFile(source == Source::Saved ? dataPath : cachePath);
        } else {
            Engine::Log::Warning("ImageMgr", std::string(source == Source::Server ? "the server's" : "the package's") +
                                                 " thumbnail of " + level + " is not an image");
        }
    }
    fetch.reset();
    EndTask(key);

    // Held from the moment the texture is pooled, so nothing evicts it on its way; given
    // back here when the client has gone.
    if (!lease) {
        Failed(weakTask, level);
        co_return;
    }
    if (auto task = weakTask.lock(); task && task->handler)
        task->handler(std::move(lease));
}

void ImageMgr::Failed(const std::weak_ptr<ImageLoadTask>& weakTask, const std::string& level) {
    if (auto task = weakTask.lock(); task && !task->isCanceled && task->level == level && task->failed)
        task->failed(level);
}

void ImageMgr::WatchNetwork() {
    if (watchingNetwork)
        return;
    watchingNetwork = true;
    Engine::Log::Info("ImageMgr", "the network is not reachable: thumbnails not on the device wait for it");
    StartCoroutine(NetworkWatch());
}

Engine::Task<> ImageMgr::NetworkWatch() {
    while (!Engine::Platform::Device().IsNetworkReachable())
        co_await Engine::Seconds{PlayerMgr::NetworkPollSeconds};
    watchingNetwork = false;
    ++networkReturns;
}

// A kill or a full disk at a finish can leave a finished picture without its coloured
// thumbnail; the library would show it uncoloured for good. The cached package has the
// colour picture, which is all a finished thumbnail is.
Engine::Task<> ImageMgr::RestoreFinishedThumbnail(std::string level) {
    GameMgr* game = GameMgr::Instance();
    auto colour = std::make_shared<std::optional<Engine::DecodedImage>>();
    auto read = Engine::FileRequest::RunJob([colour, cache = game->ZipCacheDir(), level,
                                             outer = DefineUtility::OutterPw(), inner = DefineUtility::InnerPw()] {
        *colour = Utility::FinishedThumbnail::ReadCachedColour(cache, level, outer, inner);
        return colour->has_value();
    });
    co_await read;
    if (!read->Succeeded())
        co_return;
    if (Utility::FinishedThumbnail::Make(std::move(**colour), level, DefineUtility::PngBig))
        Engine::Log::Info("ImageMgr", "made the missing thumbnail of finished picture " + level + " again");
}

} // namespace Brimora::Module
