#pragma once

// Little-endian fixed-width fields for files this engine writes and reads back. The reader
// never reads past its bytes: a short or damaged input turns it failed, and every later read
// yields zero, so a parser checks Ok() once at the end instead of after each field.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Engine::detail {

class ByteWriter {
public:
    void U8(uint8_t v) { bytes.push_back(char(v)); }
    void U16(uint16_t v) { Le(v, 2); }
    void U32(uint32_t v) { Le(v, 4); }
    void U64(uint64_t v) { Le(v, 8); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void Text(std::string_view s) {
        U32(uint32_t(s.size()));
        bytes.append(s);
    }
    void Raw(const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); }
    std::string& Bytes() { return bytes; }

private:
    void Le(uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.push_back(char(uint8_t(v >> (8 * i))));
    }
    std::string bytes;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes_) : bytes(bytes_) {}

    uint8_t U8() { return uint8_t(Le(1)); }
    uint16_t U16() { return uint16_t(Le(2)); }
    uint32_t U32() { return uint32_t(Le(4)); }
    uint64_t U64() { return Le(8); }
    int32_t I32() { return int32_t(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }
    // A text of at most maxSize bytes; longer fails the reader.
    std::string Text(size_t maxSize) {
        const uint32_t size = U32();
        if (size > maxSize)
            return Fail(), std::string();
        const std::string_view s = Take(size);
        return std::string(s);
    }
    // The next size bytes, or an empty view (and the reader failed) when fewer are left.
    std::string_view Take(size_t size) {
        if (!ok || size > bytes.size() - pos)
            return Fail(), std::string_view();
        const std::string_view s = bytes.substr(pos, size);
        pos += size;
        return s;
    }
    size_t Remaining() const { return ok ? bytes.size() - pos : 0; }
    void Fail() { ok = false; }
    bool Ok() const { return ok; }

private:
    uint64_t Le(int n) {
        const std::string_view s = Take(size_t(n));
        uint64_t v = 0;
        for (size_t i = 0; i < s.size(); ++i)
            v |= uint64_t(uint8_t(s[i])) << (8 * i);
        return v;
    }
    std::string_view bytes;
    size_t pos = 0;
    bool ok = true;
};

} // namespace Engine::detail
