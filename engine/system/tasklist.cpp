#include "engine/system/tasklist.h"

#include "engine/system/task.h"

#include <algorithm>

TTaskList::~TTaskList()
{
    Clear();
}

bool TTaskList::Holds(const std::vector<TTask*>& tasks, TTask* task)
{
    return std::find(tasks.begin(), tasks.end(), task) != tasks.end();
}

void TTaskList::Drop(std::vector<TTask*>& tasks, TTask* task)
{
    tasks.erase(std::remove(tasks.begin(), tasks.end(), task), tasks.end());
}

void TTaskList::Add(TTask* task)
{
    mTasks.push_back(task);
}

bool TTaskList::Remove(TTask* task)
{
    auto found = std::find(mTasks.begin(), mTasks.end(), task);
    if (found == mTasks.end())
        return false;
    if (mRunning) {
        if (!Holds(mPendingRemovals, task))
            mPendingRemovals.push_back(task);
    } else {
        mTasks.erase(found);
    }
    return true;
}

void TTaskList::RunAll(int mode)
{
    mRunning = 1;
    // The next entry is found after the task ran, so that a task added by the last one is reached;
    // only this loop erases entries, so the current one stays valid meanwhile.
    for (auto it = mTasks.begin(); it != mTasks.end();) {
        TTask* task = *it;
        if (Holds(mPendingRemovals, task) || !task->Ready(mode)) {
            ++it;
            continue;
        }
        if (task->DoTask()) {
            ++it;
            continue;
        }
        it = mTasks.erase(it);
        // Forget it everywhere, so it is deleted once and a new task at its address is not touched.
        Drop(mPendingDeletions, task);
        Drop(mPendingRemovals, task);
        delete task;
    }
    mRunning = 0;

    std::vector<TTask*> removals;
    removals.swap(mPendingRemovals);
    for (TTask* task : removals)
        Remove(task);
    std::vector<TTask*> deletions;
    deletions.swap(mPendingDeletions);
    for (TTask* task : deletions)
        delete task;
}

void TTaskList::Clear()
{
    if (mRunning) {
        for (TTask* task : mTasks) {
            if (!Holds(mPendingRemovals, task))
                mPendingRemovals.push_back(task);
            if (!Holds(mPendingDeletions, task))
                mPendingDeletions.push_back(task);
        }
        return;
    }
    for (TTask* task : mTasks)
        if (!Holds(mPendingRemovals, task))
            delete task;
    for (TTask* task : mPendingDeletions)
        delete task;
    mTasks.clear();
    mPendingRemovals.clear();
    mPendingDeletions.clear();
}
