// Process-wide objects created on first use and deleted at unload.
// Lock order: a class's own mutex first, then the registry mutex.
#pragma once
#include <windows.h>
#include <vector>

class ISingleton {
public:
    virtual ~ISingleton() {}
};

// Appends an instance to the registry (in creation order).
void RegisterSingleton(ISingleton* instance);
// Removes every registry entry equal to the instance.
void UnregisterSingleton(ISingleton* instance);
// Deletes every registered instance in creation order; run at unload.
void ReleaseAllSingletons();
// The registry's current entries, in creation order.
std::vector<ISingleton*> GetRegisteredSingletons();

template <class T>
class SingletonTemplate : public ISingleton {
public:
    // The one instance, created on first use; null only when creation failed.
    static T* GetInstance() {
        HANDLE mutex = s_classMutex;
        if (mutex) WaitForSingleObject(mutex, INFINITE);
        if (!s_instance) {
            try {
                T* created = new T;
                s_instance = created;
                RegisterSingleton(created);
            } catch (...) {
            }
        }
        T* result = s_instance;
        if (mutex) ReleaseMutex(mutex);
        return result;
    }

protected:
    SingletonTemplate() = default;
    ~SingletonTemplate() override {
        HANDLE mutex = s_classMutex;
        if (mutex) WaitForSingleObject(mutex, INFINITE);
        UnregisterSingleton(this);
        if (s_instance == static_cast<T*>(this)) s_instance = nullptr;
        s_classMutex = nullptr;
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }

private:
    SingletonTemplate(const SingletonTemplate&) = delete;
    SingletonTemplate& operator=(const SingletonTemplate&) = delete;

    static inline T* s_instance = nullptr;
    // Created by the static initialisers, before DllMain runs.
    static inline HANDLE s_classMutex = CreateMutexA(nullptr, FALSE, nullptr);
};
