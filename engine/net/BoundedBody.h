#pragma once

#include <cstddef>
#include <string>

namespace Engine {

// A response body that never grows past its limit. It is filled from inside curl's write
// callback and while reading a local file, so appending never throws: running out of memory
// and passing the limit both end the body, and the request then fails.
class BoundedBody {
public:
    explicit BoundedBody(size_t limit) : limit(limit) {}

    // False once the bytes would pass the limit or cannot be stored; nothing more is kept.
    bool Append(const char* data, size_t size) noexcept;
    bool OverLimit() const { return overLimit; }
    bool OutOfMemory() const { return outOfMemory; }
    bool Failed() const { return overLimit || outOfMemory; }
    size_t Limit() const { return limit; }
    size_t Size() const { return bytes.size(); }
    // Why the body failed, for a log line; empty while it has not.
    std::string Failure() const;
    std::string Take() { return std::move(bytes); }

private:
    size_t limit;
    std::string bytes;
    bool overLimit = false;
    bool outOfMemory = false;
};

} // namespace Engine
