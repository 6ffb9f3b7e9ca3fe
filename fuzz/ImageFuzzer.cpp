// One decoder (PNG or JPEG, chosen by the target) on any bytes: a decoded image holds exactly
// its pixels, never passes the side limit, and the size its header declares is the size decoded.

#include "FuzzSupport.h"

#include "engine/gfx/ImageCodec.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The magic is put in front so the fuzzer spends its time inside the decoder it is for.
    static const std::string magic = BRIMORA_FUZZ_PNG ? std::string("\x89PNG\r\n\x1a\n", 8) : std::string("\xFF\xD8\xFF", 3);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.compare(0, magic.size(), magic) != 0)
        bytes.insert(0, magic);
    thread_local Engine::DecodedImage reused;
    const auto decoded = Engine::DecodeImageInto(bytes, reused);
    if (!decoded.Ok()) {
        Fuzz::Check(reused.width == 0 && reused.height == 0 && reused.argb.empty(), "a failed decode leaves no image");
        return 0;
    }
    Fuzz::Check(reused.width > 0 && reused.height > 0 && reused.width <= Engine::MaxImageSide &&
                    reused.height <= Engine::MaxImageSide,
                "size within the limit");
    Fuzz::Check(reused.argb.size() == size_t(reused.width) * size_t(reused.height) * 4, "exactly its pixels");
    if (auto declared = Engine::ReadImageSize(bytes))
        Fuzz::Check(declared->width == reused.width && declared->height == reused.height, "the header tells the size");
    return 0;
}
