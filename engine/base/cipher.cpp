#include "engine/base/cipher.h"

#include <algorithm>
#include <cstring>

#include "engine/base/base64.h"

namespace {

#include "engine/base/blowfishtables.inc"

constexpr int kRounds = 16;
constexpr int kBlock = 8;
constexpr int kKeyTextLength = 12;

uint32_t ReadBig(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void WriteBig(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

// The key text is always brought to 12 Base64 characters ending in "AAA", so only the first
// 9 characters carry key material.
TString AdjustedKeyText(const TString& key)
{
    TString text = key;
    if (text.Length() != kKeyTextLength)
        text = (text + "AAAAAAAAAAAA").Substr(0, kKeyTextLength);
    if (text.Substr(9) != TString("AAA"))
        text = text.Substr(0, 9) + "AAA";
    return text;
}

std::vector<uint8_t> Base64Bytes(const void* input, int length)
{
    std::vector<char> text(static_cast<const char*>(input), static_cast<const char*>(input) + length);
    while (text.size() % 4 != 0)
        text.push_back('=');
    std::vector<uint8_t> bytes(static_cast<size_t>(Base64DecodedLength(static_cast<int>(text.size()))));
    bytes.resize(static_cast<size_t>(DecodeBase64(text.data(), static_cast<int>(text.size()), bytes.data())));
    return bytes;
}

}  // namespace

struct TCipher::Schedule {
    uint32_t s[4][256];
    uint32_t p[kRounds + 2];
    uint32_t lastLength = 0;
};

TCipher::TCipher() : mSchedule(std::make_unique<Schedule>()) {}

TCipher::TCipher(const TString& key) : TCipher()
{
    TString text = AdjustedKeyText(key);
    uint8_t bytes[9];
    int count = DecodeBase64(text.CStr(), kKeyTextLength, bytes);
    SetKey(bytes, count);
}

TCipher::~TCipher() = default;
TCipher::TCipher(TCipher&& other) noexcept = default;
TCipher& TCipher::operator=(TCipher&& other) noexcept = default;

TCipher TCipher::FromRawKey(const uint8_t* key, int length)
{
    TCipher cipher;
    cipher.SetKey(key, length);
    return cipher;
}

void TCipher::SetKey(const uint8_t* key, int length)
{
    Schedule& k = *mSchedule;
    std::memcpy(k.s, kInitialS, sizeof k.s);
    std::memcpy(k.p, kInitialP, sizeof k.p);
    int at = 0;
    for (uint32_t& word : k.p) {
        uint32_t material = 0;
        for (int i = 0; i < 4; ++i) {
            material = (material << 8) | (length > 0 ? key[at] : 0);
            at = length > 0 ? (at + 1) % length : 0;
        }
        word ^= material;
    }
    uint8_t block[kBlock] = {};
    auto refill = [&](uint32_t* words, int count) {
        for (int i = 0; i < count; i += 2) {
            EncryptBlock(block);
            words[i] = ReadBig(block);
            words[i + 1] = ReadBig(block + 4);
        }
    };
    refill(k.p, kRounds + 2);
    for (auto& box : k.s)
        refill(box, 256);
}

uint32_t TCipher::Feistel(uint32_t half) const
{
    const auto& s = mSchedule->s;
    return ((s[0][half >> 24] + s[1][(half >> 16) & 0xFF]) ^ s[2][(half >> 8) & 0xFF]) + s[3][half & 0xFF];
}

void TCipher::EncryptBlock(uint8_t block[8]) const
{
    const uint32_t* p = mSchedule->p;
    uint32_t left = ReadBig(block);
    uint32_t right = ReadBig(block + 4);
    for (int round = 0; round < kRounds; ++round) {
        left ^= p[round];
        right ^= Feistel(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= p[kRounds];
    left ^= p[kRounds + 1];
    WriteBig(block, left);
    WriteBig(block + 4, right);
}

void TCipher::DecryptBlock(uint8_t block[8]) const
{
    const uint32_t* p = mSchedule->p;
    uint32_t left = ReadBig(block);
    uint32_t right = ReadBig(block + 4);
    for (int round = kRounds + 1; round > 1; --round) {
        left ^= p[round];
        right ^= Feistel(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= p[1];
    left ^= p[0];
    WriteBig(block, left);
    WriteBig(block + 4, right);
}

std::vector<uint8_t> TCipher::Encipher(const void* input, int length, bool base64) const
{
    length = input ? std::max(length, 0) : 0;
    int pad = kBlock - length % kBlock;
    std::vector<uint8_t> data(static_cast<size_t>(length + pad), static_cast<uint8_t>(pad));
    if (length > 0)
        std::memcpy(data.data(), input, static_cast<size_t>(length));
    for (size_t at = 0; at < data.size(); at += kBlock)
        EncryptBlock(data.data() + at);
    if (!base64)
        return data;
    std::vector<uint8_t> text(static_cast<size_t>(Base64EncodedLength(static_cast<int>(data.size())) + 1), 0);
    EncodeBase64(data.data(), static_cast<int>(data.size()), reinterpret_cast<char*>(text.data()));
    return text;
}

std::vector<uint8_t> TCipher::Decipher(const void* input, int length, bool base64) const
{
    length = input ? std::max(length, 0) : 0;
    std::vector<uint8_t> data;
    if (base64)
        data = Base64Bytes(input, length);
    else if (length > 0)
        data.assign(static_cast<const uint8_t*>(input), static_cast<const uint8_t*>(input) + length);
    if (data.empty())
        return data;
    size_t size = data.size();
    data.resize((size + kBlock - 1) / kBlock * kBlock, 0);
    for (size_t at = 0; at < data.size(); at += kBlock)
        DecryptBlock(data.data() + at);
    // The pad bytes are not checked: a wrong key shows in the content, which callers compare.
    // The count byte is signed: one of 128 or more asks for more than the text and keeps nothing.
    int count = static_cast<int8_t>(data.back());
    int kept = static_cast<int>(data.size()) - count;
    data.resize(kept < 0 || kept > static_cast<int>(data.size()) ? 0 : static_cast<size_t>(kept));
    return data;
}

int TCipher::CopyOut(const std::vector<uint8_t>& result, void* output, int capacity)
{
    int needed = static_cast<int>(result.size());
    if (output == nullptr || capacity < needed)
        return needed;
    if (needed > 0)
        std::memcpy(output, result.data(), result.size());
    mSchedule->lastLength = static_cast<uint32_t>(needed);
    return 0;
}

int TCipher::Encrypt(const void* input, int length, void* output, int capacity, bool base64)
{
    return CopyOut(Encipher(input, length, base64), output, capacity);
}

int TCipher::Decrypt(const void* input, int length, void* output, int capacity, bool base64)
{
    return CopyOut(Decipher(input, length, base64), output, capacity);
}

uint32_t TCipher::GetLastLength() const
{
    return mSchedule->lastLength;
}

TString TCipher::DecryptString(const TString& base64) const
{
    std::vector<uint8_t> plain = Decipher(base64.CStr(), base64.Length(), true);
    auto end = std::find(plain.begin(), plain.end(), uint8_t(0));
    return TString(reinterpret_cast<const char*>(plain.data()), static_cast<int>(end - plain.begin()));
}

TString TCipher::EncryptString(const TString& text) const
{
    std::vector<uint8_t> encoded = Encipher(text.CStr(), text.Length(), true);
    return TString(reinterpret_cast<const char*>(encoded.data()), static_cast<int>(encoded.size()) - 1);
}
