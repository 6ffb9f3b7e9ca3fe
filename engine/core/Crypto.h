#pragma once

// Digests, encodings and ciphers on byte strings (std::string holds raw bytes), on nettle.

#include <optional>
#include <string>
#include <string_view>

namespace Engine::Crypto {

// The MD5 digest as 32 lowercase hexadecimal characters.
std::string Md5Hex(std::string_view bytes);
// The SHA-256 digest as 64 lowercase hexadecimal characters.
std::string Sha256Hex(std::string_view bytes);

// Standard Base64 (A-Z a-z 0-9 + /, "=" padding, no line breaks).
std::string Base64Encode(std::string_view bytes);
// None for anything that is not exactly such a text (bad characters, bad length or padding).
std::optional<std::string> Base64Decode(std::string_view text);

// PBKDF2 with HMAC-SHA1.
std::string Pbkdf2HmacSha1(std::string_view password, std::string_view salt, unsigned iterations, size_t length);

// DES in CBC mode with PKCS#7 padding; key and vector are 8 bytes each. None for a weak
// key or a wrong key/vector size, and on decryption for a length that is not a whole
// number of blocks or padding that does not check.
std::optional<std::string> DesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain);
std::optional<std::string> DesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher);
// The whole blocks of a damaged cipher text deciphered, padding unchecked: what a cut or a
// flipped byte left readable (CBC garbles only the block it hit and the next).
std::optional<std::string> DesCbcDecryptBlocks(std::string_view key, std::string_view iv, std::string_view cipher);

} // namespace Engine::Crypto
