#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Engine::Gzip {

// Starts with the gzip magic bytes 0x1F 0x8B and is longer than those two bytes.
bool LooksCompressed(std::string_view bytes);
// Far above any real catalogue or picture; callers that know what they inflate say less.
inline constexpr size_t DefaultMaxOutput = size_t(256) << 20;

// The inflated bytes of a gzip stream (several members allowed), or none when the data is
// not a complete, valid gzip stream or would inflate to more than maxOutput bytes (found
// out before more than maxOutput + 1 bytes are held).
std::optional<std::string> Decompress(std::string_view bytes, size_t maxOutput = DefaultMaxOutput);
// gzip-compresses bytes (content tools and tests).
std::string Compress(std::string_view bytes, int level = 9);

} // namespace Engine::Gzip
