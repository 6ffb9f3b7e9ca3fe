// A response body as it arrives, in chunks the input chooses, under a limit it chooses; then
// what the catalogue does with a data file's body; then the same bytes as a file request.

#include "FuzzSupport.h"

#include "engine/net/BoundedBody.h"
#include "engine/net/Gzip.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/AtomicFile.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    // Three leading bytes steer the run: 00 10 07 gives a limit of 16 and chunks of 8. The added
    // one keeps the chunk above zero, without which the loop below would not advance.
    const size_t limit = size_t(data[0]) << 8 | data[1];
    const size_t chunk = size_t(data[2]) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);

    Engine::BoundedBody body(limit);
    bool accepted = true;
    // Stops at the first refused chunk. With limit 16 and chunks of 8, a 17-byte body is refused
    // at its third chunk, which holds one byte. An empty body is never appended and counts as
    // accepted.
    for (size_t at = 0; at < bytes.size() && accepted; at += chunk)
        accepted = body.Append(bytes.data() + at, std::min(chunk, bytes.size() - at));
    Fuzz::Check(accepted == (bytes.size() <= limit), "a body fails exactly when it passes its limit");
    Fuzz::Check(body.Size() <= limit, "never more than the limit is held");
    const std::string taken = body.Take();
    if (accepted) {
        Fuzz::Check(taken == bytes, "an accepted body is whole");
        if (Engine::Gzip::LooksCompressed(taken)) {
            // Failing to inflate is a valid outcome, since the bytes may merely start like gzip.
            auto text = Engine::Gzip::Decompress(taken, limit * 4);
            Fuzz::Check(!text || text->size() <= limit * 4, "inflated within its limit");
        }
    }

    // Static, so one client serves all inputs of the process.
    static Engine::HttpClient client;
    const std::string path = (Fuzz::Scratch() / "body.bin").string();
    Engine::WriteFileAtomic(path, bytes);
    auto request = client.Get(path, {}, limit);
    // No engine loop runs here, so the request is driven by hand until it finishes.
    while (!request->IsDone())
        client.EarlyUpdate();
    Fuzz::Check(request->Succeeded() == (bytes.size() <= limit), "a file fails exactly when it passes its limit");
    Fuzz::Check(!request->Succeeded() || request->Body() == bytes, "a file is read whole");
    return 0;
}
