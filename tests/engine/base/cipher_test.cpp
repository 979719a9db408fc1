/*
 * Unit tests for the engine's cipher wrapper, Base64 codec, computer id and GUID helpers. Hex and
 * ToHex convert between hex text and bytes so that block results compare as strings. EncryptRaw
 * first calls Encrypt with a null buffer to learn the size, then encrypts into a buffer of exactly
 * that size. The cipher tests check single blocks against fixed vectors, padding to whole 8-byte
 * blocks, the normalising of key text, size queries, and the refusal of pad counts that cannot
 * fit.
 */
#include "engine/base/cipher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/base64.h"
#include "engine/base/computerid.h"

namespace {

// Reads two hex digits per byte. A trailing odd digit is dropped, and a non-hex pair makes stoul
// throw.
std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const uint8_t* bytes, int count)
{
    std::string out;
    char digits[3];
    for (int i = 0; i < count; ++i) {
        // "%02X" writes two upper-case digits, matching the vectors' case; digits holds those two
        // plus the terminator.
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        out += digits;
    }
    return out;
}

std::vector<uint8_t> EncryptRaw(TCipher& cipher, const std::string& plain)
{
    // With a null output and length 0, Encrypt returns the byte count it needs instead of writing.
    // A call that succeeds returns 0.
    int needed = cipher.Encrypt(plain.data(), static_cast<int>(plain.size()), nullptr, 0, false);
    std::vector<uint8_t> out(static_cast<size_t>(needed));
    EXPECT_EQ(cipher.Encrypt(plain.data(), static_cast<int>(plain.size()), out.data(), needed, false), 0);
    return out;
}

TEST(Blowfish, MatchesPublishedVectors)
{
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    } vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        // keys of other lengths
        {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
        {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
        {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
    };
    for (const Vector& v : vectors) {
        std::vector<uint8_t> key = Hex(v.key);
        // FromRawKey uses the key bytes as given, unlike the text constructor, which normalises
        // its key. The vectors include keys of 1, 2 and 24 bytes.
        TCipher cipher = TCipher::FromRawKey(key.data(), static_cast<int>(key.size()));
        std::vector<uint8_t> block = Hex(v.plain);
        cipher.EncryptBlock(block.data());
        EXPECT_EQ(ToHex(block.data(), 8), v.cipher) << v.key;
        cipher.DecryptBlock(block.data());
        EXPECT_EQ(ToHex(block.data(), 8), v.plain) << v.key;
    }
}

TEST(Cipher, PadsToWholeBlocksAndRoundTrips)
{
    TCipher cipher("Zm9vYmFyMTIz");
    // The three-byte text with an embedded zero checks that the given length, not a terminator,
    // bounds the input.
    for (const std::string& plain : {std::string(), std::string("1234567"), std::string("12345678"), std::string("a\0b", 3)}) {
        std::vector<uint8_t> sealed = EncryptRaw(cipher, plain);
        // Padding always adds at least one byte: 0 bytes seal to 8, 7 to 8, 8 to 16 and 3 to 8.
        EXPECT_EQ(sealed.size(), plain.size() - plain.size() % 8 + 8) << plain;
        EXPECT_EQ(cipher.GetLastLength(), sealed.size());
        // The output gets 8 spare bytes; GetLastLength then gives the unpadded length to cut it
        // to.
        std::string opened(plain.size() + 8, '\0');
        ASSERT_EQ(cipher.Decrypt(sealed.data(), static_cast<int>(sealed.size()), opened.data(), static_cast<int>(opened.size()), false), 0);
        opened.resize(cipher.GetLastLength());
        EXPECT_EQ(opened, plain);
    }
}

TEST(Cipher, KeyTextIsCutOrPaddedToTwelveEndingInAAA)
{
    auto sealed = [](const char* key) {
        TCipher cipher(key);
        return EncryptRaw(cipher, "the same text");
    };
    // Only the first nine characters count. Shorter key text is filled with 'A', and whatever
    // stands in the last three places becomes "AAA", so "abcdefghiXYZ" and "abcdefghi123" seal
    // alike. A change in the ninth character does matter.
    EXPECT_EQ(sealed("abc"), sealed("abcAAAAAAAAA"));
    EXPECT_EQ(sealed("abcdefghiXYZ"), sealed("abcdefghi123"));
    EXPECT_EQ(sealed("abcdefghiXYZlonger"), sealed("abcdefghiAAA"));
    EXPECT_EQ(sealed(""), sealed("AAAAAAAAAAAA"));
    EXPECT_NE(sealed("abcdefghiAAA"), sealed("abcdefghjAAA"));
}

TEST(Cipher, SizeQueriesWriteNothing)
{
    TCipher cipher("keykeykeyAAA");
    char out[16];
    std::memset(out, '#', sizeof out);
    // With Base64 output, "hello" pads to one 8-byte block. Its 12 characters plus a terminator
    // need 13 bytes. A 12-byte buffer gets the same answer with nothing written, and GetLastLength
    // reads 0.
    EXPECT_EQ(cipher.Encrypt("hello", 5, nullptr, 0, true), 13);
    EXPECT_EQ(cipher.Encrypt("hello", 5, out, 12, true), 13);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(cipher.GetLastLength(), 0u);
    ASSERT_EQ(cipher.Encrypt("hello", 5, out, 13, true), 0);
    EXPECT_EQ(cipher.GetLastLength(), 13u);
    EXPECT_EQ(std::strlen(out), 12u);

    // The size query returns 5, the unpadded length, so the pad is stripped before the size is
    // reported.
    EXPECT_EQ(cipher.Decrypt(out, 12, nullptr, 0, true), 5);
    char plain[5];
    ASSERT_EQ(cipher.Decrypt(out, 12, plain, 5, true), 0);
    EXPECT_EQ(std::string(plain, 5), "hello");
}

TEST(Cipher, Base64TextNeedNotBePadded)
{
    TCipher cipher("keykeykeyAAA");
    TString text = cipher.EncryptString("hello, world");  // 16 bytes: ends in "=="
    ASSERT_EQ(text.Length(), 24);
    ASSERT_EQ(text.Substr(22), TString("=="));
    EXPECT_STREQ(cipher.DecryptString(text).CStr(), "hello, world");
    // Text with its two '=' dropped still decodes, and empty text decodes to empty text.
    EXPECT_STREQ(cipher.DecryptString(text.Substr(0, 22)).CStr(), "hello, world");
    EXPECT_STREQ(cipher.DecryptString("").CStr(), "");
}

TEST(Cipher, PadCountBeyondTheTextGivesEmptyResult)
{
    TCipher cipher("keykeykeyAAA");
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 9};  // pad count 9 in an 8-byte text
    cipher.EncryptBlock(block);
    char out[8];
    // Decrypt still returns 0, but the result is empty.
    ASSERT_EQ(cipher.Decrypt(block, 8, out, 8, false), 0);
    EXPECT_EQ(cipher.GetLastLength(), 0u);

    uint8_t partial[5] = {1, 2, 3, 4, 5};  // a trailing partial block is zero-filled, never overrun
    EXPECT_LE(cipher.Decrypt(partial, 5, nullptr, 0, false), 8);
}

TEST(Cipher, PadCountOf128OrMoreIsNegativeAndGivesEmptyResult)
{
    // A 256-byte text whose last byte, read unsigned, would keep a part of it.
    TCipher cipher("keykeykeyAAA");
    for (uint8_t count : {128, 130, 255}) {
        std::vector<uint8_t> text(256, 'x');
        text.back() = count;
        // Encrypting block by block skips Encrypt's own padding, so the chosen last byte reaches
        // Decrypt as the pad count.
        for (size_t at = 0; at < text.size(); at += 8)
            cipher.EncryptBlock(text.data() + at);
        // A null output asks for the size, which must be 0.
        EXPECT_EQ(cipher.Decrypt(text.data(), 256, nullptr, 0, false), 0) << int(count);
    }
}

TEST(Base64, MatchesStandardVectors)
{
    const char* cases[][2] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}};
    for (const auto& c : cases) {
        int length = static_cast<int>(std::strlen(c[0]));
        char encoded[16] = {};
        // The returned length must equal the predicted one; for example, 5 input bytes give 8
        // characters.
        EXPECT_EQ(EncodeBase64(c[0], length, encoded), Base64EncodedLength(length));
        EXPECT_STREQ(encoded, c[1]);
        int textLength = static_cast<int>(std::strlen(c[1]));
        char decoded[16] = {};
        // Base64DecodedLength is an upper bound from the text length alone (12 gives 9), so text
        // ending in '=' decodes to fewer bytes.
        EXPECT_LE(length, Base64DecodedLength(textLength));
        EXPECT_EQ(DecodeBase64(c[1], textLength, decoded), length);
        EXPECT_EQ(std::string(decoded, static_cast<size_t>(length)), c[0]);
    }
    EXPECT_EQ(Base64EncodedLength(5), 8);
    EXPECT_EQ(Base64DecodedLength(12), 9);
}

TEST(ComputerId, IsSixteenStableCharactersInRange)
{
    TString id = GetComputerId();
    ASSERT_EQ(id.Length(), 16);
    for (int i = 0; i < id.Length(); ++i) {
        // Every character lies in 64 to 95, that is, '@' to '_'.
        EXPECT_GE(id.At(i), 64);
        EXPECT_LE(id.At(i), 95);
    }
    const uint8_t address[6] = {0x02, 0xfc, 0, 0, 0, 1};
    const uint8_t neighbour[6] = {0x02, 0xfc, 0, 0, 0, 2};
    // The id depends only on the address bytes, and addresses that differ only in their last byte
    // give different ids.
    EXPECT_EQ(MakeComputerId(address, 6), MakeComputerId(address, 6));
    EXPECT_NE(MakeComputerId(address, 6), MakeComputerId(neighbour, 6));
}

TEST(Guid, IsThirtyTwoLowerHexDigitsAndNew)
{
    TString first = MakeGuidString();
    ASSERT_EQ(first.Length(), 32);
    for (int i = 0; i < first.Length(); ++i)
        EXPECT_NE(std::strchr("0123456789abcdef", first.At(i)), nullptr);
    // Two calls in a row must differ.
    EXPECT_NE(first, MakeGuidString());
}

TEST(Guid, AGivenSourceMakesThemRepeatableUntilItIsTakenAway)
{
    SetGuidSource([](uint8_t output[16]) {
        for (int i = 0; i < 16; ++i)
            output[i] = static_cast<uint8_t>(i);
    });
    // The version and variant bits are set over whatever the source gave.
    EXPECT_EQ(MakeGuidString(), TString("03020100470605040b0a09880f0e0d0c"));
    // GUIDs repeat because the source gives the same bytes on every call.
    EXPECT_EQ(MakeGuidString(), MakeGuidString());
    // Clearing the source makes GUIDs differ again and leaves no fixed source behind for later
    // tests.
    SetGuidSource(nullptr);
    EXPECT_NE(MakeGuidString(), MakeGuidString());
}

}  // namespace
