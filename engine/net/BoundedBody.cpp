/*
 * Collects a body up to a byte limit; the first failure drops what was stored and makes every
 * later Append return false.
 */
#include "engine/net/BoundedBody.h"

#include <new>

namespace Engine {

bool BoundedBody::Append(const char* data, size_t size) noexcept {
    if (Failed())
        return false;
    // Subtracting keeps a huge size from overflowing, as adding it to bytes.size() could.
    if (size > limit - bytes.size()) {
        overLimit = true;
        std::string().swap(bytes);
        return false;
    }
    try {
        bytes.append(data, size);
    } catch (...) {
        outOfMemory = true;
        std::string().swap(bytes);
        return false;
    }
    return true;
}

std::string BoundedBody::Failure() const {
    if (overLimit)
        return "the body is larger than the limit of " + std::to_string(limit) + " bytes";
    if (outOfMemory)
        return "out of memory for the body";
    return {};
}

} // namespace Engine
