#include "engine/base/random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(RandomTest, SeedMatchesTheReferenceGenerator)
{
    TRandom random;
    random.Seed(5489);
    EXPECT_EQ(random.Next(), 3499211612u);
    EXPECT_EQ(random.Next(), 581869302u);
    EXPECT_EQ(random.Next(), 3890346734u);
    // The reference generator's 10000th output for the default seed.
    for (int i = 3; i < 9999; ++i)
        random.Next();
    EXPECT_EQ(random.Next(), 4123659995u);
}

TEST(RandomTest, SeedByArrayMatchesTheReferenceGenerator)
{
    const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
    TRandom random;
    random.SeedByArray(key, 4);
    const uint32_t expected[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
    for (uint32_t value : expected)
        EXPECT_EQ(random.Next(), value);
}

TEST(RandomTest, ConstructorUsesTheFixedKey)
{
    const uint32_t key[4] = {3569667915u, 1042291111u, 3863517079u, 1464270005u};
    TRandom byKey;
    byKey.SeedByArray(key, 4);
    TRandom fresh;
    for (int i = 0; i < 700; ++i)  // past one refill of the state
        ASSERT_EQ(fresh.Next(), byKey.Next()) << i;
}

TEST(RandomTest, Real53AndIntRanges)
{
    TRandom random;
    random.Seed(5489);
    uint32_t a = 3499211612u >> 5;
    uint32_t b = 581869302u >> 6;
    EXPECT_DOUBLE_EQ(random.NextReal53(), (a * 67108864.0 + b) / 9007199254740992.0);

    bool sawLo = false;
    bool sawHi = false;
    for (int i = 0; i < 2000; ++i) {
        int value = random.NextInt(-3, 3);
        ASSERT_GE(value, -3);
        ASSERT_LE(value, 3);
        sawLo |= value == -3;
        sawHi |= value == 3;
        double real = random.NextReal53();
        ASSERT_GE(real, 0.0);
        ASSERT_LT(real, 1.0);
    }
    EXPECT_TRUE(sawLo && sawHi);
    EXPECT_EQ(random.NextInt(7, 7), 7);
    // The widest range must not overflow on the way: its draws reach into both outer quarters.
    bool sawLowQuarter = false;
    bool sawHighQuarter = false;
    for (int i = 0; i < 100; ++i) {
        int value = random.NextInt(-2147483647 - 1, 2147483647);
        sawLowQuarter |= value < -1073741824;
        sawHighQuarter |= value >= 1073741824;
    }
    EXPECT_TRUE(sawLowQuarter && sawHighQuarter);
}

}  // namespace
