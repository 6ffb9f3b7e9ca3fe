/*
 * Wraps nettle's digests, Base64, PBKDF2 and DES-CBC in functions that take views of raw bytes and
 * return strings. Refused input gives nullopt, or an empty string from the key derivation. Both
 * DES directions get their key schedule from MakeKey, and the decryption that strips padding is
 * built on the one that leaves it in place. Nothing is kept between calls.
 */
#include "engine/core/Crypto.h"

#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/md5.h>
#include <nettle/pbkdf2.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace Engine::Crypto {

namespace {

const uint8_t* Bytes(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }
uint8_t* Bytes(std::string& text) { return reinterpret_cast<uint8_t*>(text.data()); }

bool IsBase64Digit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// nettle's decoder skips whitespace anywhere, even inside the padding, so the exact form is
// checked first; nettle itself refuses missing or misplaced padding and stray bits after
// the last byte ("QR==").
bool IsExactBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        return false;
    size_t end = text.size();
    // At most two "=" are dropped: "QUI=" leaves "QUI", while "Q===" leaves "Q=", whose "=" then
    // fails the digit test. Empty text passes and decodes to an empty string.
    for (int i = 0; i < 2 && end > 0 && text[end - 1] == '='; ++i)
        --end;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), IsBase64Digit);
}

// nettle's CBC functions call the cipher through a pointer taking a const void* context. These
// adapters have exactly that signature, so no function pointer has to be cast.
void EncryptBlocks(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
    des_encrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}

void DecryptBlocks(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
    des_decrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}

// Weak and semi-weak keys make nettle's des_set_key return 0.
std::optional<des_ctx> MakeKey(std::string_view key, std::string_view iv) {
    // des_set_key takes no length and reads 8 bytes, so the size is checked first. The IV check
    // belongs here too: callers copy the IV into an 8-byte array without a check of their own, and
    // must do so only after this succeeds or the copy could overrun.
    if (key.size() != DES_KEY_SIZE || iv.size() != DES_BLOCK_SIZE)
        return std::nullopt;
    des_ctx ctx;
    if (des_set_key(&ctx, Bytes(key)) == 0)
        return std::nullopt;
    return ctx;
}

} // namespace

template <size_t N>
std::string HexOf(const std::array<uint8_t, N>& digest) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(digest.size() * 2);
    for (uint8_t b : digest) {
        // High half first, so 0xAF becomes "af" and a byte below 16 keeps its leading zero.
        out += Hex[b >> 4];
        out += Hex[b & 0x0f];
    }
    return out;
}

std::string Md5Hex(std::string_view bytes) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, bytes.size(), Bytes(bytes));
    std::array<uint8_t, MD5_DIGEST_SIZE> digest;
    md5_digest(&ctx, digest.size(), digest.data());
    return HexOf(digest);
}

std::string Sha256Hex(std::string_view bytes) {
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, bytes.size(), Bytes(bytes));
    std::array<uint8_t, SHA256_DIGEST_SIZE> digest;
    sha256_digest(&ctx, digest.size(), digest.data());
    return HexOf(digest);
}

std::string Base64Encode(std::string_view bytes) {
    // Four characters for each group of three bytes, the last group padded: 4 bytes give 8
    // characters. The raw encoder writes no terminator, so this length is exact.
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(out.data(), bytes.size(), Bytes(bytes));
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (!IsExactBase64(text))
        return std::nullopt;
    // An upper bound, cut down once the decoder reports the real count: "QUI=" reserves 3 bytes
    // and yields 2.
    std::string out(BASE64_DECODE_LENGTH(text.size()), '\0');
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    size_t length = out.size();
    if (!base64_decode_update(&ctx, &length, Bytes(out), text.size(), text.data()) || !base64_decode_final(&ctx))
        return std::nullopt;
    out.resize(length);
    return out;
}

std::string Pbkdf2HmacSha1(std::string_view password, std::string_view salt, unsigned iterations, size_t length) {
    // nettle asserts on zero iterations; an empty key is the safer answer to a caller's mistake.
    if (iterations == 0 || length == 0)
        return {};
    std::string out(length, '\0');
    pbkdf2_hmac_sha1(password.size(), Bytes(password), iterations, salt.size(), Bytes(salt), length, Bytes(out));
    return out;
}

std::optional<std::string> DesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain) {
    auto k = MakeKey(key, iv);
    if (!k)
        return std::nullopt;
    // From 1 to 8 bytes, each holding the count: 13 bytes get three 3s, and 16 bytes get a whole
    // block of 8s. Since some padding is always present, decryption can read the count from the
    // last byte.
    size_t pad = DES_BLOCK_SIZE - plain.size() % DES_BLOCK_SIZE;
    std::string buffer;
    buffer.reserve(plain.size() + pad);
    buffer.append(plain);
    buffer.append(pad, static_cast<char>(pad));
    // cbc_encrypt overwrites the vector with the last cipher block as it goes, so it needs a
    // writable copy of the caller's IV.
    std::array<uint8_t, DES_BLOCK_SIZE> vector;
    std::copy(iv.begin(), iv.end(), vector.begin());
    // nettle's CBC works in place when source and destination are the same buffer.
    cbc_encrypt(&*k, EncryptBlocks, DES_BLOCK_SIZE, vector.data(), buffer.size(), Bytes(buffer), Bytes(buffer));
    return buffer;
}

std::optional<std::string> DesCbcDecryptBlocks(std::string_view key, std::string_view iv, std::string_view cipher) {
    // CBC works on whole blocks only, so a trailing partial block is dropped: 21 bytes decrypt as
    // 16, and fewer than 8 give nullopt. Any padding stays in the result.
    cipher = cipher.substr(0, cipher.size() - cipher.size() % DES_BLOCK_SIZE);
    if (cipher.empty())
        return std::nullopt;
    auto k = MakeKey(key, iv);
    if (!k)
        return std::nullopt;
    std::string buffer(cipher);
    std::array<uint8_t, DES_BLOCK_SIZE> vector;
    std::copy(iv.begin(), iv.end(), vector.begin());
    cbc_decrypt(&*k, DecryptBlocks, DES_BLOCK_SIZE, vector.data(), buffer.size(), Bytes(buffer), Bytes(buffer));
    return buffer;
}

std::optional<std::string> DesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher) {
    // Checked before the call because DesCbcDecryptBlocks would drop a partial block silently
    // instead of refusing it.
    if (cipher.empty() || cipher.size() % DES_BLOCK_SIZE != 0)
        return std::nullopt;
    auto plain = DesCbcDecryptBlocks(key, iv, cipher);
    if (!plain)
        return std::nullopt;
    std::string& buffer = *plain;
    auto pad = static_cast<uint8_t>(buffer.back());
    // The limit also keeps the subtraction below from wrapping, as the buffer holds at least one
    // block of 8.
    if (pad == 0 || pad > DES_BLOCK_SIZE)
        return std::nullopt;
    // A last byte of 3 requires the last three bytes to be 3. A wrong key can still produce valid
    // padding by chance, so a returned value does not prove that the key was right.
    for (size_t i = buffer.size() - pad; i < buffer.size(); ++i)
        if (static_cast<uint8_t>(buffer[i]) != pad)
            return std::nullopt;
    buffer.resize(buffer.size() - pad);
    return plain;
}

} // namespace Engine::Crypto
