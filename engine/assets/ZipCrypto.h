#pragma once

// The traditional PKWARE stream cipher of zip archives (APPNOTE 6.1), stepped through tables
// built at compile time. Every byte's keys depend on the byte before, so nothing but shorter
// steps makes it faster: one CRC table lookup per key, and the keystream byte, which depends
// only on bits 2 to 15 of the third key, from a 16 KB table instead of a multiply.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Engine::Zip {

inline constexpr std::array<uint32_t, 256> CrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

inline constexpr std::array<uint8_t, 16384> KeystreamTable = [] {
    std::array<uint8_t, 16384> table{};
    for (uint32_t i = 0; i < 16384; ++i) {
        const uint32_t t = i << 2 | 2;
        table[i] = uint8_t((t * (t ^ 1)) >> 8);
    }
    return table;
}();

class ZipCrypto {
public:
    // The header before an entry's data is this long; its last byte checks the password.
    static constexpr size_t HeaderSize = 12;

    explicit ZipCrypto(std::string_view password) {
        for (char c : password)
            Update(uint8_t(c));
    }

    uint8_t Encrypt(uint8_t plain) {
        const uint8_t out = plain ^ Keystream();
        Update(plain);
        return out;
    }

    void Decrypt(uint8_t* data, size_t size) {
        // The keys in locals: through `this` the compiler reloads them after every store.
        uint32_t k0 = keys[0], k1 = keys[1], k2 = keys[2];
        for (size_t i = 0; i < size; ++i) {
            const uint8_t plain = data[i] ^ KeystreamTable[(k2 & 0xFFFF) >> 2];
            data[i] = plain;
            k0 = CrcTable[(k0 ^ plain) & 0xFF] ^ (k0 >> 8);
            k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
            k2 = CrcTable[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8);
        }
        keys[0] = k0, keys[1] = k1, keys[2] = k2;
    }

private:
    uint8_t Keystream() const { return KeystreamTable[(keys[2] & 0xFFFF) >> 2]; }
    void Update(uint8_t c) {
        keys[0] = CrcTable[(keys[0] ^ c) & 0xFF] ^ (keys[0] >> 8);
        keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
        keys[2] = CrcTable[(keys[2] ^ (keys[1] >> 24)) & 0xFF] ^ (keys[2] >> 8);
    }

    uint32_t keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

} // namespace Engine::Zip
