#include "engine/base/computerid.h"

#include <random>

#include "engine/os/netif.h"

namespace {

constexpr int kIdLength = 16;

std::function<void(uint8_t output[16])>& GuidSource()
{
    static std::function<void(uint8_t output[16])> source;
    return source;
}

void SystemRandomBytes(uint8_t output[16])
{
    std::random_device source;
    for (int i = 0; i < 16; i += 4) {
        uint32_t word = source();
        for (int k = 0; k < 4; ++k)
            output[i + k] = static_cast<uint8_t>(word >> (8 * k));
    }
}

uint64_t SplitMix(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t ReadLe32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

TString MakeComputerId(const uint8_t* bytes, int length)
{
    // FNV-1a folds the bytes into one seed; the generator then spreads it over every character,
    // so neighbouring addresses give unrelated ids.
    uint64_t seed = 0xCBF29CE484222325ull;
    for (int i = 0; i < length; ++i)
        seed = (seed ^ bytes[i]) * 0x100000001B3ull;
    TString id;
    uint64_t bits = 0;
    for (int i = 0; i < kIdLength; ++i) {
        if (i % 12 == 0)
            bits = SplitMix(seed);
        id += static_cast<char>(64 + (bits & 31));
        bits >>= 5;
    }
    return id;
}

TString GetComputerId()
{
    uint8_t address[6];
    if (OsFirstHardwareAddress(address))
        return MakeComputerId(address, 6);
    uint8_t guid[16];
    CreateGuid(guid);
    return MakeComputerId(guid, 16);
}

void SetGuidSource(std::function<void(uint8_t output[16])> source)
{
    GuidSource() = std::move(source);
}

void CreateGuid(uint8_t output[16])
{
    if (GuidSource())
        GuidSource()(output);
    else
        SystemRandomBytes(output);
    output[7] = static_cast<uint8_t>((output[7] & 0x0F) | 0x40);  // version 4, in the little-endian third field
    output[8] = static_cast<uint8_t>((output[8] & 0x3F) | 0x80);  // the standard variant
}

TString MakeGuidString()
{
    uint8_t guid[16];
    CreateGuid(guid);
    return TString::Format("%08x%08x%08x%08x", ReadLe32(guid), ReadLe32(guid + 4), ReadLe32(guid + 8), ReadLe32(guid + 12));
}
