#pragma once

#include "app/core/Singleton.h"
#include "engine/core/OrderedMap.h"
#include "engine/core/Task.h"
#include "engine/gfx/Texture.h"

#include <functional>
#include <memory>
#include <string>

namespace Brimora::Module {

class ImageMgr;

// One use of a pooled thumbnail: counted while it is held, given back when it is dropped or
// something else is moved into it. The pool never evicts a texture a lease holds.
class ThumbnailLease {
public:
    ThumbnailLease() = default;
    ThumbnailLease(ThumbnailLease&& other) noexcept;
    ThumbnailLease& operator=(ThumbnailLease&& other) noexcept;
    ThumbnailLease(const ThumbnailLease&) = delete;
    ThumbnailLease& operator=(const ThumbnailLease&) = delete;
    ~ThumbnailLease() { Reset(); }

    void Reset();
    explicit operator bool() const { return texture != nullptr; }
    const std::string& Id() const { return id; }
    const std::shared_ptr<Engine::Texture>& Texture() const { return texture; }

private:
    friend class ImageMgr;
    ThumbnailLease(ImageMgr& pool, std::string id, std::shared_ptr<Engine::Texture> texture);
    Engine::Ref<ImageMgr> pool;
    std::string id;
    std::shared_ptr<Engine::Texture> texture;
};

// One per thumbnail client, reused for every picture that client shows. The client writes
// `level` before each LoadThumbnail; the handler receives the texture as a lease, already
// counted on the client's behalf. `failed` hears of a load that found no thumbnail anywhere,
// so the client can stop waiting and ask again later.
class ImageLoadTask {
public:
    using Handler = std::function<void(ThumbnailLease)>;
    using FailHandler = std::function<void(const std::string& level)>;

    ImageLoadTask(std::string id, int type, Handler handler, FailHandler failed = {});

    bool isCanceled = false;
    bool isRunning = false;
    Handler handler;
    FailHandler failed;
    std::string level;
    std::string id;
    int type = 1;
    Engine::Ref<ImageMgr> module;

    // Never started: leaves the wait list. Started before: its load delivers nothing.
    void Cancel();
    void Run();
};

// The shared thumbnail loader: own work thumbnail, else the cache, else the server, else the
// line art of the picture's package when it is on the device (shipped or downloaded); the
// server is not asked while the device is offline. At most maxLoadTask loads in flight; a
// pool of decoded textures that never evicts what is on screen. Clients never destroy a
// texture for which InPool(texture->Name()) is true.
class ImageMgr final : public Singleton<ImageMgr> {
public:
    const std::string identify = "ImageMgr";
    int maxLoadTask = 10;
    Engine::OrderedMap<std::string, std::shared_ptr<ImageLoadTask>> waitingTaskList;
    Engine::OrderedMap<std::string, std::shared_ptr<ImageLoadTask>> runningTaskList;
    Engine::OrderedMap<std::string, int> curUseHash;
    Engine::OrderedMap<std::string, std::shared_ptr<Engine::Texture>> texturePool;
    int poolSize = 10;
    bool isInited = false;

    void Init();
    void LoadThumbnail(const std::shared_ptr<ImageLoadTask>& task);
    // The raw use count behind leases; clients hold a ThumbnailLease instead.
    void Use(const std::string& id);
    void UnUse(const std::string& id);
    // A counted use of a texture in the pool (none when it is not there).
    ThumbnailLease Lease(const std::string& id);
    bool InPool(const std::string& id) const;
    bool InHash(const std::string& id) const;
    std::shared_ptr<Engine::Texture> GetTex2D(const std::string& id) const;
    std::shared_ptr<Engine::Texture> AddTex2D(const std::string& id, std::shared_ptr<Engine::Texture> tex);
    void RemoveTex2D(const std::string& id);
    void Clear();

    void StartTask(const std::shared_ptr<ImageLoadTask>& task);

    // Counts the times the network came back after a thumbnail was kept from it; a client
    // whose picture failed asks again when this moves on.
    int NetworkReturns() const { return networkReturns; }

private:
    friend class ImageLoadTask;
    void GoTask(std::shared_ptr<ImageLoadTask> task);
    void EndTask(const std::string& key);
    void RemoveWait(const ImageLoadTask& task);
    void RemoveEnd();
    Engine::Task<> Load(std::weak_ptr<ImageLoadTask> task);
    // Makes the missing work thumbnail of a finished picture again from its cached package.
    Engine::Task<> RestoreFinishedThumbnail(std::string level);
    void WatchNetwork();
    Engine::Task<> NetworkWatch();
    void Failed(const std::weak_ptr<ImageLoadTask>& task, const std::string& level);
    int networkReturns = 0;
    bool watchingNetwork = false;
};

} // namespace Brimora::Module
