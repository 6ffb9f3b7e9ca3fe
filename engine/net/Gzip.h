#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Engine::Gzip {

// Starts with the gzip magic bytes 0x1F 0x8B and is longer than those two bytes.
bool LooksCompressed(std::string_view bytes);
// The inflated bytes of a gzip stream (several members allowed), or none when the data is
// not a complete, valid gzip stream.
std::optional<std::string> Decompress(std::string_view bytes);
// gzip-compresses bytes (content tools and tests).
std::string Compress(std::string_view bytes, int level = 9);

} // namespace Engine::Gzip
