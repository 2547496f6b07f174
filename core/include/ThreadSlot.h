// A per-thread value of pointer size in a Win32 TLS slot: reading and
// writing it never calls into the system and leaves the thread's last error
// as it was (the transport reads socket errors after these calls). This
// toolchain's thread_local goes through winpthreads, which at its first use
// in a thread made by CreateThread creates an event and duplicates the
// thread's handle: under Wine, round trips to its server in every worker of
// the task runner.
#pragma once
#include <windows.h>
#include <cstring>
#include <type_traits>

template <class T>
class CThreadSlot {
    static_assert(sizeof(T) <= sizeof(void*) && std::is_trivially_copyable<T>::value,
                  "a slot holds a value of pointer size");

public:
    CThreadSlot() : m_index(TlsAlloc()) {}
    ~CThreadSlot() {
        if (m_index != TLS_OUT_OF_INDEXES) TlsFree(m_index);
    }
    CThreadSlot(const CThreadSlot&) = delete;
    CThreadSlot& operator=(const CThreadSlot&) = delete;

    // False when the process had no slot left: the value then reads as zero
    // and keeps nothing.
    bool Valid() const { return m_index != TLS_OUT_OF_INDEXES; }

    T Get() const {
        T value{};
        if (!Valid()) return value;
        DWORD error = GetLastError();
        void* raw = TlsGetValue(m_index);
        SetLastError(error);
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    void Set(T value) {
        if (!Valid()) return;
        void* raw = nullptr;
        std::memcpy(&raw, &value, sizeof value);
        DWORD error = GetLastError();
        TlsSetValue(m_index, raw);
        SetLastError(error);
    }

private:
    DWORD m_index;
};
