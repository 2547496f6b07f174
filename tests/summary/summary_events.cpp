// Records the array delete of one watched buffer (the summary bytes) among
// the host's events. Only code linked into this test program goes through
// these operators, which is where the summary dialog's code lives.
#include <cstdlib>
#include <new>
#include "SummaryTestHost.h"

std::vector<std::string> g_events;
const void* g_watchedBuffer = nullptr;

void operator delete[](void* p) noexcept {
    if (p && p == g_watchedBuffer) {
        g_events.push_back("free");
        g_watchedBuffer = nullptr;
    }
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }
