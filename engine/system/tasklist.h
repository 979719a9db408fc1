#pragma once

#include <cstddef>
#include <list>
#include <vector>

class TTask;

// An owned list of tasks run in order of addition. Tasks may add, remove or clear tasks of the
// list while it runs; those changes take effect when the pass ends.
class TTaskList {
public:
    TTaskList() = default;
    TTaskList(const TTaskList&) = delete;
    TTaskList& operator=(const TTaskList&) = delete;
    ~TTaskList();

    // Also while running: the running pass reaches the new task.
    void Add(TTask* task);
    // Hands the task back to its owner undeleted; false when it is not in the list.
    bool Remove(TTask* task);
    void RunAll(int mode);
    // Deletes every task (when the pass ends, if running).
    void Clear();

    bool IsRunning() const { return mRunning != 0; }
    size_t GetCount() const { return mTasks.size(); }

private:
    static bool Holds(const std::vector<TTask*>& tasks, TTask* task);
    static void Drop(std::vector<TTask*>& tasks, TTask* task);

    int mRunning = 0;
    std::list<TTask*> mTasks;
    std::vector<TTask*> mPendingRemovals;
    std::vector<TTask*> mPendingDeletions;
};
