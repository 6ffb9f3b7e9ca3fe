#include "engine/net/Gzip.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace Engine;

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(rng());
    return out;
}

std::string JsonLike(size_t records) {
    std::string out = "[";
    for (size_t i = 0; i < records; ++i)
        out += R"({"id":)" + std::to_string(i) + R"(,"category":"animals","colours":)" + std::to_string(i % 97) + "},";
    out.back() = ']';
    return out;
}

} // namespace

TEST(GzipTest, RoundTripKeepsEveryByte) {
    const std::string inputs[] = {"", "a", std::string(1, '\0'), JsonLike(5000), RandomBytes(200 * 1024, 1)};
    for (int level : {0, 1, 9, -1}) {
        for (const auto& input : inputs) {
            SCOPED_TRACE("level " + std::to_string(level) + ", " + std::to_string(input.size()) + " bytes");
            const std::string packed = Gzip::Compress(input, level);
            EXPECT_TRUE(Gzip::LooksCompressed(packed));
            EXPECT_EQ(Gzip::Decompress(packed), input);
        }
    }
}

TEST(GzipTest, ConcatenatedMembersDecompressToTheirConcatenation) {
    EXPECT_EQ(Gzip::Decompress(Gzip::Compress("first, ") + Gzip::Compress("second")), "first, second");
    EXPECT_EQ(Gzip::Decompress(Gzip::Compress("") + Gzip::Compress("x") + Gzip::Compress("")), "x");
}

TEST(GzipTest, AnythingButACompleteStreamIsRejected) {
    const std::string whole = Gzip::Compress(JsonLike(200));
    std::string badCrc = whole;
    badCrc[badCrc.size() - 8] ^= 0x01;
    std::string badLength = whole;
    badLength[badLength.size() - 1] ^= 0x01;

    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"magic only", "\x1f\x8b"},
        {"garbage after the magic", "\x1f\x8b" + RandomBytes(64, 2)},
        {"header only", whole.substr(0, 10)},
        {"cut in the data", whole.substr(0, whole.size() / 2)},
        {"trailer missing", whole.substr(0, whole.size() - 8)},
        {"last byte missing", whole.substr(0, whole.size() - 1)},
        {"second member cut", whole + whole.substr(0, whole.size() - 3)},
        {"garbage after a member", whole + "trailing"},
        {"wrong checksum", badCrc},
        {"wrong length", badLength},
        {"plain text", JsonLike(3)},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(Gzip::Decompress(bytes), std::nullopt) << name;
}

TEST(GzipTest, LooksCompressedNeedsTheMagicAndMore) {
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {"\x1f", false},
        {"\x1f\x8b", false},
        {"\x1f\x8b\x08", true},
        {"\x8b\x1f\x08", false},
        {"{\"a\":1}", false},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(Gzip::LooksCompressed(bytes), expected) << testing::PrintToString(bytes);
}

// Output beyond 256 MB is refused however it is split into members; at the limit it is not.
TEST(GzipTest, OutputIsCappedAt256Megabytes) {
    constexpr size_t Block = size_t(16) << 20;
    const std::string zeros = Gzip::Compress(std::string(Block, '\0'));
    std::string atLimit;
    for (int i = 0; i < 16; ++i)
        atLimit += zeros;
    ASSERT_LT(atLimit.size(), size_t(1) << 20);

    const auto inflated = Gzip::Decompress(atLimit);
    ASSERT_TRUE(inflated.has_value());
    EXPECT_EQ(inflated->size(), 16 * Block);
    EXPECT_EQ(Gzip::Decompress(atLimit + Gzip::Compress("x")), std::nullopt);
}

// A stated limit holds the same way, and is found out without holding much more than it.
TEST(GzipTest, AStatedLimitRefusesWhatWouldInflatePastIt) {
    const std::string text(100000, 'a');
    const std::string packed = Gzip::Compress(text);
    const struct {
        size_t limit;
        bool ok;
    } cases[] = {{text.size(), true}, {text.size() - 1, false}, {0, false}, {1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Gzip::Decompress(packed, c.limit).has_value(), c.ok) << c.limit;
    EXPECT_EQ(Gzip::Decompress(Gzip::Compress(""), 0), std::string());
}
