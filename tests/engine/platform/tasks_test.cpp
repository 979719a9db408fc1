/*
 * Drives TTaskList and TAnimTask on a manual platform clock that each test starts at 5000 ms, so
 * due times come out as exact numbers. ProbeTask reports its runs and its deletion into a Probe
 * owned by the test, which shows whether the list deleted a task or handed it back.
 * CountingAnimTask counts its Animate calls and returns a fixed keep flag. RunAll runs tasks in
 * order, deletes those whose DoTask returns false, and copes with Add, Remove and Clear during a
 * pass. Timing is set with SetTiming and read with GetDue, GetTimeSinceDue and Ready, whose
 * argument selects the render pass.
 */
#include "engine/system/clock.h"
#include "engine/system/task.h"
#include "engine/system/tasklist.h"

#include "engine/os/time.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts its runs and deletions; the work is a function so each test states it in place.
struct Probe {
    int runs = 0;
    int deletions = 0;
};

class ProbeTask : public TTask {
public:
    ProbeTask(Probe& probe, std::function<bool()> work = [] { return true; })
        : mProbe(probe), mWork(std::move(work))
    {
    }
    // Counting in the destructor lets a test tell a task the list deleted from one it handed back.
    ~ProbeTask() override { ++mProbe.deletions; }
    bool DoTask() override
    {
        ++mProbe.runs;
        // The work's result becomes DoTask's: false marks the task finished, and the list then
        // deletes it.
        return mWork();
    }

private:
    // The Probe must outlive the task, since the destructor writes to it.
    Probe& mProbe;
    std::function<bool()> mWork;
};

class CountingAnimTask : public TAnimTask {
public:
    // A null clock means the task runs on the platform timer.
    explicit CountingAnimTask(TClock* clock = nullptr, bool keep = true) : TAnimTask(clock), mKeep(keep) {}
    bool Animate() override
    {
        ++animations;
        // Returning false finishes the task, as FinishedAnimTaskLeavesItsList shows.
        return mKeep;
    }
    int animations = 0;

private:
    bool mKeep;
};

class TasksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        os::UseManualClock(true);
        os::SetManualTime(5000);
    }
    // Restores the real clock so the manual time does not leak into other tests.
    void TearDown() override { os::UseManualClock(false); }
};

TEST_F(TasksTest, ListRunsInOrderAndDeletesFinishedTasks)
{
    Probe a, b;
    std::string order;
    TTaskList list;
    list.Add(new ProbeTask(a, [&] { order += 'a'; return false; }));
    list.Add(new ProbeTask(b, [&] { order += 'b'; return true; }));
    list.RunAll(0);
    list.RunAll(0);
    // a returns false on its first run and is deleted after pass one, while b runs in both passes.
    EXPECT_EQ(order, "abb");
    EXPECT_EQ(a.deletions, 1);
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST_F(TasksTest, RemoveHandsTheTaskBack)
{
    Probe probe;
    TTaskList list;
    auto* task = new ProbeTask(probe);
    // Removing a task that is not in the list reports false.
    EXPECT_FALSE(list.Remove(task));
    list.Add(task);
    EXPECT_TRUE(list.Remove(task));
    EXPECT_EQ(list.GetCount(), 0u);
    // Remove does not delete, so ownership passes back to the caller, which deletes the task
    // below.
    EXPECT_EQ(probe.deletions, 0);
    delete task;
}

TEST_F(TasksTest, ATaskRemovingItselfIsErasedAfterThePassNotDeleted)
{
    Probe self, other;
    TTaskList list;
    TTask* selfTask = nullptr;
    // The task removes itself while running. The list drops it after the pass, and the test
    // deletes it.
    selfTask = new ProbeTask(self, [&] { EXPECT_TRUE(list.Remove(selfTask)); return true; });
    list.Add(selfTask);
    list.Add(new ProbeTask(other));
    list.RunAll(0);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(self.deletions, 0);
    EXPECT_EQ(other.runs, 1);
    list.RunAll(0);
    EXPECT_EQ(self.runs, 1);
    delete selfTask;
}

TEST_F(TasksTest, ARemovedTaskIsSkippedForTheRestOfThePass)
{
    Probe first, second;
    TTaskList list;
    auto* secondTask = new ProbeTask(second);
    // The first task removes the second before the second's turn comes in the same pass.
    list.Add(new ProbeTask(first, [&] { list.Remove(secondTask); return true; }));
    list.Add(secondTask);
    list.RunAll(0);
    EXPECT_EQ(second.runs, 0);
    EXPECT_EQ(list.GetCount(), 1u);
    delete secondTask;
}

TEST_F(TasksTest, TasksAddedDuringAPassRunInThatPass)
{
    Probe first, added;
    TTaskList list;
    list.Add(new ProbeTask(first, [&] {
        // The guard adds just one task. That task still runs in the pass it was added in.
        if (first.runs == 1)
            list.Add(new ProbeTask(added));
        return true;
    }));
    list.RunAll(0);
    EXPECT_EQ(added.runs, 1);
    EXPECT_EQ(list.GetCount(), 2u);
}

TEST_F(TasksTest, ClearDuringAPassDeletesEachTaskOnce)
{
    Probe clearer, finishing, later;
    {
        TTaskList list;
        // Clearing twice mid-pass, including the running task and one that would finish, must
        // still delete each task exactly once by the end of the list's life.
        list.Add(new ProbeTask(clearer, [&] { list.Clear(); list.Clear(); return true; }));
        list.Add(new ProbeTask(finishing, [] { return false; }));
        list.Add(new ProbeTask(later));
        list.RunAll(0);
        EXPECT_EQ(list.GetCount(), 0u);
        EXPECT_EQ(later.runs, 0);  // cleared tasks do not run again in the pass
    }
    EXPECT_EQ(clearer.deletions, 1);
    EXPECT_EQ(finishing.deletions, 1);
    EXPECT_EQ(later.deletions, 1);
}

TEST_F(TasksTest, ATaskFinishingAfterClearIsDeletedOnce)
{
    Probe probe;
    TTaskList list;
    // Both the Clear and the finished result would delete this task, but it is deleted once.
    list.Add(new ProbeTask(probe, [&] { list.Clear(); return false; }));
    list.RunAll(0);
    EXPECT_EQ(probe.deletions, 1);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(TasksTest, DestroyingTheListDeletesItsTasks)
{
    Probe probe;
    {
        TTaskList list;
        list.Add(new ProbeTask(probe));
        list.Add(new ProbeTask(probe));
    }
    EXPECT_EQ(probe.deletions, 2);
}

TEST_F(TasksTest, AnimTaskIsDueAtOnceAndRepeats)
{
    CountingAnimTask task;
    EXPECT_TRUE(task.Ready(0));
    // From 5000 the first due time is 5100, so GetTimeSinceDue reads -100.
    EXPECT_EQ(task.SetTiming(100, true, true, false), 100);
    EXPECT_FALSE(task.Ready(0));
    EXPECT_EQ(task.GetTimeSinceDue(), -100);
    os::AdvanceManualTime(100);
    EXPECT_TRUE(task.Ready(0));
    EXPECT_TRUE(task.DoTask());
    // Run at 5100, the task's due time moves one period on, to 5200.
    EXPECT_EQ(task.GetDue(), 5200u);
    EXPECT_FALSE(task.Ready(0));
}

// A run keeps the time its task was found due at: work that takes a while does not push the next
// due time back.
TEST_F(TasksTest, ARunKeepsTheTimeItWasFoundDueAt)
{
    struct SlowTask : TAnimTask {
        bool Animate() override
        {
            // Time passes inside Animate, yet SetTiming counts from 5000, the time the run began,
            // giving 5010.
            os::AdvanceManualTime(7);
            SetTiming(10, false, true, false);
            return true;
        }
    } task;
    ASSERT_TRUE(task.Ready(0));
    EXPECT_TRUE(task.DoTask());
    EXPECT_EQ(task.GetDue(), 5010u);
    // Now 5007 against a due time of 5010.
    EXPECT_EQ(task.GetTimeSinceDue(), -3);  // outside a run the clock reads on
}

TEST_F(TasksTest, RenderFlagMakesATaskReadyInTheRenderPass)
{
    CountingAnimTask task;
    task.SetTiming(1000, false, true, false);
    EXPECT_FALSE(task.Ready(1));
    task.SetRender(true);
    // The render flag makes the task ready only for pass 1, not for pass 0.
    EXPECT_TRUE(task.Ready(1));
    EXPECT_FALSE(task.Ready(0));
    task.Stop();
    EXPECT_FALSE(task.Ready(1));
    os::AdvanceManualTime(5000);
    EXPECT_FALSE(task.Ready(0));  // a stopped task is never due
    // A stopped task reports -1 however much time has passed.
    EXPECT_EQ(task.GetTimeSinceDue(), -1);
}

TEST_F(TasksTest, CatchUpRunsMissedPeriods)
{
    struct Case {
        bool catchUp;
        uint32_t stall;   // how late the task runs
        int animations;
        uint32_t nextDue;  // after the first due time
    } cases[] = {
        {true, 350, 4, 400},
        {false, 350, 1, 100},
        {true, 1001, 1, 1101},   // re-synchronised: one period after now
        {false, 1001, 1, 1101},
        {true, 1000, 10, 1000},  // exactly one second late still catches up
    };
    for (const Case& c : cases) {
        os::SetManualTime(5000);
        CountingAnimTask task;
        // Period 100 with the first due time at 5100. With a 350 ms stall the run is at 5450, and
        // catch-up animates for 5100, 5200, 5300 and 5400 before setting 5500. Without catch-up it
        // runs once and sets 5200. A stall past 1000 ms re-synchronises to now plus 100, which is
        // 6201. A stall of exactly 1000 still catches up ten periods, up to 6100.
        task.SetTiming(100, true, false, c.catchUp);
        os::AdvanceManualTime(100 + c.stall);
        task.DoTask();
        EXPECT_EQ(task.animations, c.animations) << c.catchUp << " " << c.stall;
        EXPECT_EQ(task.GetDue(), 5100 + c.nextDue) << c.catchUp << " " << c.stall;
    }
}

TEST_F(TasksTest, CatchUpWithoutAPeriodRunsOnce)
{
    CountingAnimTask task;
    // With the second argument false there is no period to repeat, so catch-up has nothing to
    // replay.
    task.SetTiming(50, false, false, true);
    os::AdvanceManualTime(500);
    EXPECT_TRUE(task.DoTask());
    EXPECT_EQ(task.animations, 1);
}

TEST_F(TasksTest, FinishedAnimTaskLeavesItsList)
{
    TTaskList list;
    // Keep is false, so Animate ends the task and the list deletes it after one pass.
    auto* task = new CountingAnimTask(nullptr, false);
    list.Add(task);
    list.RunAll(0);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(TasksTest, AnimTaskRunsOnItsClock)
{
    TClock clock;
    clock.Start();
    CountingAnimTask task(&clock);
    task.SetTiming(100, true, true, false);
    os::AdvanceManualTime(60);
    clock.Pause();
    os::AdvanceManualTime(500);
    // 60 ms reached the clock before the pause, and the 500 ms while paused do not count.
    EXPECT_FALSE(task.Ready(0));  // a paused clock freezes the task
    clock.Start();
    os::AdvanceManualTime(40);
    // 40 more ms after resuming makes 100 clock ms, the task's period.
    EXPECT_TRUE(task.Ready(0));
}

TEST_F(TasksTest, SetClockKeepsTheTimeSinceDue)
{
    TClock clock;
    clock.Start();
    os::AdvanceManualTime(1000);
    CountingAnimTask task;  // on the platform timer
    task.SetTiming(30, true, true, false);
    os::AdvanceManualTime(10);
    // At platform time 6010 the task is due at 6030. The -20 is carried over to the new clock.
    task.SetClock(&clock);
    EXPECT_EQ(task.GetTimeSinceDue(), -20);
    os::AdvanceManualTime(20);
    EXPECT_TRUE(task.Ready(0));

    task.Stop();
    task.SetClock(nullptr);
    // Switching clocks does not restart a stopped task.
    EXPECT_TRUE(task.IsStopped());
}

}  // namespace
