#pragma once

#include <cstddef>
#include <set>
#include <utility>

// The live instances of one effect class. Effects are owned by nobody by name: an effect enters
// the registry when it is built and reports itself finished when its animation is over; the level
// steps every live one each frame, flushes the finished ones and deletes what is left when it
// ends. A class T gets the registry by deriving from TFXRegistry<T>.
//
// The sets live for the whole run, so an effect outliving its level is caught by the next level's
// empty-registry expectations rather than dangling in a level.
template <class T>
class TFXRegistry {
public:
    // Calls step(T*) on every live instance, in address order. Instances built by a step are added
    // to the set and may or may not be visited in the same pass.
    template <class Step>
    static void ForEach(Step step)
    {
        for (auto it = Live().begin(); it != Live().end();) {
            TFXRegistry* instance = *it++;
            step(static_cast<T*>(instance));
        }
    }

    // Deletes every instance that reported itself finished. Finished instances keep running and
    // drawing until this call.
    static void Flush()
    {
        Entries done;
        std::swap(done, Finished());
        for (TFXRegistry* instance : done) {
            Live().erase(instance);
            delete static_cast<T*>(instance);
        }
    }

    static void DeleteAll()
    {
        Entries all;
        std::swap(all, Live());
        Finished().clear();
        for (TFXRegistry* instance : all)
            delete static_cast<T*>(instance);
    }

    static size_t GetLiveCount() { return Live().size(); }

protected:
    // The sets hold the registry part of each instance: T is not built yet when it registers.
    TFXRegistry() { Live().insert(this); }
    // Flush and DeleteAll are the ones that delete; the erase keeps an instance deleted any other
    // way from staying behind in the sets.
    ~TFXRegistry()
    {
        Live().erase(this);
        Finished().erase(this);
    }
    TFXRegistry(const TFXRegistry&) = delete;
    TFXRegistry& operator=(const TFXRegistry&) = delete;

    // The instance is deleted by the next Flush.
    void ReportFinished() { Finished().insert(this); }

private:
    using Entries = std::set<TFXRegistry*>;

    static Entries& Live()
    {
        static Entries live;
        return live;
    }
    static Entries& Finished()
    {
        static Entries finished;
        return finished;
    }
};
