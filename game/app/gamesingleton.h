#pragma once

// The one-instance pattern of the game's singletons: a class T derives from TGameSingleton<T>,
// whose Get and Destroy it inherits; its own static Create destroys any instance first and hands
// the new one to Install.
template <class T>
class TGameSingleton {
public:
    // Null before Create and after Destroy.
    static T* Get() { return sInstance; }
    static void Destroy()
    {
        T* instance = sInstance;
        sInstance = nullptr;
        delete instance;
    }

protected:
    static T* Install(T* instance)
    {
        sInstance = instance;
        return instance;
    }

private:
    static inline T* sInstance = nullptr;
};
