/*
 * Replaces the global delete operators so that a pointer is compared with eight watched slots
 * before its memory is freed. WatchFree claims a slot and clears its flag, a delete of that
 * address sets the flag, and WasFreed reads it. The slots are atomics because deletes can come
 * from several threads.
 */
#include "freed_watch.h"
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
const int kSlots = 8;
std::atomic<const void*> g_watched[kSlots];
std::atomic<bool> g_freed[kSlots];

void Record(const void* p)
{
    if (!p)
        return;
    for (int i = 0; i < kSlots; ++i)
        if (g_watched[i].load() == p)
            g_freed[i] = true;
}
} // namespace

namespace uiwin {

void WatchFree(const void* p)
{
    for (int i = 0; i < kSlots; ++i) {
        const void* empty = nullptr;
        // An address already watched keeps its slot and gets its flag reset. Otherwise the
        // compare-exchange claims an empty slot, so two threads cannot take the same one.
        if (g_watched[i].load() == p || g_watched[i].compare_exchange_strong(empty, p)) {
            g_freed[i] = false;
            return;
        }
    }
}

bool WasFreed(const void* p)
{
    for (int i = 0; i < kSlots; ++i)
        if (g_watched[i].load() == p)
            return g_freed[i].load();
    return false;
}

void ClearFreeWatch()
{
    for (int i = 0; i < kSlots; ++i) {
        g_watched[i] = nullptr;
        g_freed[i] = false;
    }
}

} // namespace uiwin

void operator delete(void* p) noexcept
{
    Record(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p) noexcept
{
    Record(p);
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }
