// Tells whether heap objects of this test program were deleted. Only code
// linked into the program (the module's static library among it) goes
// through the operators that record it.
#pragma once

namespace uiwin {

// Starts watching p (up to eight objects at a time).
void WatchFree(const void* p);
// p was deleted (scalar or array) since it was watched.
bool WasFreed(const void* p);
void ClearFreeWatch();

} // namespace uiwin
