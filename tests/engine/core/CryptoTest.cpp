#include "engine/core/Crypto.h"

#include <gtest/gtest.h>

#include <random>

using namespace Engine::Crypto;

namespace {

std::string ToHex(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += Digits[b >> 4];
        out += Digits[b & 0x0f];
    }
    return out;
}

std::string FromHex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(rng());
    return out;
}

// The key and vector every record is encrypted with, derived from the record key the way
// the record store does it; the expected values were computed with Python's hashlib.
const std::string RecordKey = "ABCDEFGH12345678";
const std::string DesKey = FromHex("d8111f0f6e522f4c");
const std::string DesVector = FromHex("01b6a710559cba38");

} // namespace

TEST(CryptoTest, RecordKeyDerivationMatchesKnownAnswers) {
    std::string salt = Md5Hex(RecordKey);
    EXPECT_EQ(salt, "07819f972522bcdd51eb26a0bbddd4e2");
    std::string derived = Pbkdf2HmacSha1(RecordKey, salt, 1000, 16);
    ASSERT_EQ(derived.size(), 16u);
    EXPECT_EQ(ToHex(derived.substr(0, 8)), ToHex(DesKey));
    EXPECT_EQ(ToHex(derived.substr(8)), ToHex(DesVector));
}

TEST(CryptoTest, DigestsMatchPublishedVectors) {
    // MD5 from RFC 1321, PBKDF2-HMAC-SHA1 from RFC 6070.
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(Md5Hex(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
    struct Case {
        const char* password;
        const char* salt;
        unsigned iterations;
        size_t length;
        const char* hex;
    };
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
        {"password", "salt", 2, 20, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
        {"password", "salt", 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToHex(Pbkdf2HmacSha1(c.password, c.salt, c.iterations, c.length)), c.hex) << c.iterations;
    EXPECT_EQ(ToHex(Pbkdf2HmacSha1(std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16)),
              "56fa6aa75548099dcc37d7f03425e0c3");
}

TEST(CryptoTest, Base64MatchesPublishedVectorsAndRoundTripsEveryLength) {
    // RFC 4648, section 10.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(plain), encoded);
        EXPECT_EQ(Base64Decode(encoded), plain) << encoded;
    }
    EXPECT_EQ(Base64Encode("\xfb\xff\xbf"), "+/+/");
    for (size_t size = 0; size < 70; ++size) {
        std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
        EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes) << size;
    }
}

TEST(CryptoTest, Base64RejectsEverythingButTheExactForm) {
    const char* rejected[] = {
        "Zm9vYg=",    // truncated
        "Zm9vY",      // truncated inside a group
        "Zm9vYg",     // padding missing
        "Zm9v\n",     // line break
        " Zm9v",      // leading space
        "Zm9v YmFy",  // inner space
        "Zm=vYg==",   // padding inside the text
        "Zg=a",       // data after padding
        "Zg===",      // too much padding
        "====",       // nothing but padding
        "Zm9-",       // URL-safe alphabet
        "Zm9_",
        "Zh==",       // bits past the last byte are not zero
        "Zm9=",
    };
    for (const char* text : rejected)
        EXPECT_EQ(Base64Decode(text), std::nullopt) << text;
    EXPECT_EQ(Base64Decode(std::string_view("Zm9v\0\0\0\0", 8)), std::nullopt);
}

TEST(CryptoTest, DesCbcMatchesKnownAnswers) {
    // The first pinned answer comes with the record format; the others were produced with
    // openssl enc -des-cbc -K d8111f0f6e522f4c -iv 01b6a710559cba38 -base64 -A.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"a":1})", "ggrNnhHnkcA="},
        {R"({"ab":1})", "nQ4oolaz81empnyIlOaWEA=="}, // a whole block of padding
        {"", "QZfytVnDonU="},
        {R"({"id":"p-0042","name":"Autumn Fox","colors":["#ff8800","#223344","#ffffff"],"progress":0.375,)"
         R"("finished":false,"updated":"2024-03-01T12:00:00Z"})",
         "WMoR2vm8L3qciu4GuGJ98qHnLbabVBXACQGddN8j1Z/NogdViI5gUQfwBZ8/JIDyiFe/zatGkQcXc6FTMaHER/QzvtXYvgv7JxVMEh50"
         "u2sBc6tdiwk+7vDy/+w9SoWWA8h6YnTCzYR0ORSnXA52knNAO1AZkJL9mswEl4EEke6KG8JA3Sv/EuEbthvxixFJ"},
    };
    for (auto [plain, encoded] : cases) {
        auto cipher = DesCbcEncrypt(DesKey, DesVector, plain);
        ASSERT_TRUE(cipher) << plain;
        EXPECT_EQ(Base64Encode(*cipher), encoded);
        auto decoded = Base64Decode(encoded);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(DesCbcDecrypt(DesKey, DesVector, *decoded), plain);
    }
}

TEST(CryptoTest, DesCbcRoundTripsBinaryTextsOfEveryLengthAroundABlock) {
    for (size_t size : {1, 7, 8, 9, 15, 16, 17, 31, 200 * 1024}) {
        std::string plain = RandomBytes(size, static_cast<unsigned>(size));
        auto cipher = DesCbcEncrypt(DesKey, DesVector, plain);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(cipher->size(), (size / 8 + 1) * 8);
        EXPECT_EQ(DesCbcDecrypt(DesKey, DesVector, *cipher), plain) << size;
    }
}

TEST(CryptoTest, DesCbcDecryptionWithAnotherKeyOrVectorFails) {
    std::string plain(300, 'x');
    auto cipher = DesCbcEncrypt(DesKey, DesVector, plain);
    ASSERT_TRUE(cipher);
    // DES ignores the lowest bit of each key byte (parity), so the wrong key differs above it.
    EXPECT_EQ(DesCbcDecrypt(FromHex("d8111f0f6e522f4e"), DesVector, *cipher), std::nullopt);
    EXPECT_EQ(DesCbcDecrypt("12345678", DesVector, *cipher), std::nullopt);
    // The vector only reaches the first block, so with a text of one block a wrong vector
    // breaks the padding the way a wrong key does.
    auto shortCipher = DesCbcEncrypt(DesKey, DesVector, "abc");
    ASSERT_TRUE(shortCipher);
    EXPECT_EQ(DesCbcDecrypt(DesKey, FromHex("01b6a710559cba3a"), *shortCipher), std::nullopt);
}

TEST(CryptoTest, DesCbcDecryptionChecksEveryPaddingByte) {
    // Encrypting exactly one block yields that block plus a block of padding; dropping the
    // padding block leaves a cipher text whose last plain block is ours to choose.
    struct Case {
        std::string lastBlock;
        std::optional<std::string> plain;
    };
    const Case cases[] = {
        {std::string("abcdefg\x01", 8), "abcdefg"},
        {std::string("abcdef\x02\x02", 8), "abcdef"},
        {std::string(8, '\x08'), ""},
        {std::string("abcdefg\x00", 8), std::nullopt},
        {std::string("abcdefg\x09", 8), std::nullopt},
        {std::string("abcdefg\xff", 8), std::nullopt},
        {std::string("abcde\x03\x02\x03", 8), std::nullopt},
        {std::string("\x07\x08\x08\x08\x08\x08\x08\x08", 8), std::nullopt},
    };
    for (const Case& c : cases) {
        auto cipher = DesCbcEncrypt(DesKey, DesVector, c.lastBlock);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(DesCbcDecrypt(DesKey, DesVector, cipher->substr(0, 8)), c.plain) << ToHex(c.lastBlock);
    }
}

TEST(CryptoTest, DesCbcRefusesBadKeysVectorsAndLengths) {
    auto cipher = DesCbcEncrypt(DesKey, DesVector, "0123456789");
    ASSERT_TRUE(cipher);
    for (size_t size : {0, 1, 7, 9, 15})
        EXPECT_EQ(DesCbcDecrypt(DesKey, DesVector, cipher->substr(0, size)), std::nullopt) << size;
    const std::string badKeys[] = {
        "", "1234567", "123456789",
        FromHex("0101010101010101"), // weak
        FromHex("fefefefefefefefe"), // weak
        FromHex("01fe01fe01fe01fe"), // semi-weak
    };
    for (const std::string& key : badKeys) {
        EXPECT_EQ(DesCbcEncrypt(key, DesVector, "x"), std::nullopt) << ToHex(key);
        EXPECT_EQ(DesCbcDecrypt(key, DesVector, *cipher), std::nullopt) << ToHex(key);
    }
    for (const char* vector : {"", "1234567", "123456789"}) {
        EXPECT_EQ(DesCbcEncrypt(DesKey, vector, "x"), std::nullopt);
        EXPECT_EQ(DesCbcDecrypt(DesKey, vector, *cipher), std::nullopt);
    }
}
