#include "game/sim/fxregistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An effect that finishes after a given number of steps and notes every step and deletion.
class CountdownFX : public TFXRegistry<CountdownFX> {
public:
    explicit CountdownFX(int steps) : mStepsLeft(steps) {}
    ~CountdownFX() { sDeleted.push_back(this); }

    void Update()
    {
        sStepped.push_back(this);
        if (--mStepsLeft <= 0)
            ReportFinished();
    }

    static std::vector<CountdownFX*> sStepped;
    static std::vector<CountdownFX*> sDeleted;

private:
    int mStepsLeft;
};

std::vector<CountdownFX*> CountdownFX::sStepped;
std::vector<CountdownFX*> CountdownFX::sDeleted;

class FXRegistryTest : public ::testing::Test {
protected:
    FXRegistryTest()
    {
        CountdownFX::sStepped.clear();
        CountdownFX::sDeleted.clear();
    }
    ~FXRegistryTest() override { CountdownFX::DeleteAll(); }

    // One frame as the level runs it.
    static void Frame()
    {
        CountdownFX::ForEach([](CountdownFX* fx) { fx->Update(); });
        CountdownFX::Flush();
    }
};

TEST_F(FXRegistryTest, FinishedEffectsAreFlushedInTheFrameTheyFinish)
{
    auto* shortOne = new CountdownFX(1);
    auto* longOne = new CountdownFX(3);
    EXPECT_EQ(CountdownFX::GetLiveCount(), 2u);

    Frame();
    EXPECT_EQ(CountdownFX::sDeleted, std::vector<CountdownFX*>{shortOne});
    EXPECT_EQ(CountdownFX::GetLiveCount(), 1u);

    CountdownFX::sStepped.clear();
    Frame();
    EXPECT_EQ(CountdownFX::sStepped, std::vector<CountdownFX*>{longOne});  // the flushed one is not stepped
    Frame();
    EXPECT_EQ(CountdownFX::GetLiveCount(), 0u);
    EXPECT_EQ(CountdownFX::sDeleted.size(), 2u);
}

TEST_F(FXRegistryTest, FlushWithNothingFinishedKeepsEveryEffect)
{
    new CountdownFX(5);
    new CountdownFX(5);
    CountdownFX::Flush();
    EXPECT_EQ(CountdownFX::GetLiveCount(), 2u);
    EXPECT_TRUE(CountdownFX::sDeleted.empty());
}

TEST_F(FXRegistryTest, DeleteAllEmptiesBothSets)
{
    new CountdownFX(1);
    new CountdownFX(4);
    CountdownFX::ForEach([](CountdownFX* fx) { fx->Update(); });  // one reports finished
    CountdownFX::DeleteAll();
    EXPECT_EQ(CountdownFX::GetLiveCount(), 0u);
    EXPECT_EQ(CountdownFX::sDeleted.size(), 2u);

    // A later flush must not touch the instance deleted while it was in the finished set.
    CountdownFX::Flush();
    EXPECT_EQ(CountdownFX::sDeleted.size(), 2u);
}

}  // namespace
