// Nimbrel.dll as a host sees it: loaded and unloaded by a real host process,
// its export table, and threads that outlive the host's FreeLibrary.
#include <gtest/gtest.h>
#include <set>
#include "core_test_paths.h"

namespace {
// Export names from a PE file's export directory.
std::vector<std::string> ExportNames(const std::string& bytes) {
    std::vector<std::string> names;
    // True when n bytes from off lie within the file, asked before a header is read through a cast
    // pointer.
    auto at = [&](size_t off, size_t n) { return off + n <= bytes.size(); };
    if (!at(0, sizeof(IMAGE_DOS_HEADER))) return names;
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || !at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS64))) return names;
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(bytes.data() + dos->e_lfanew);
    // The casts use the 64-bit header layout, so a 32-bit image gives an empty list instead of
    // misread fields.
    if (nt->Signature != IMAGE_NT_SIGNATURE || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return names;
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    // The file is read as raw bytes, not mapped by the loader, so an address from its headers must
    // be turned into a file offset through the section that holds it. With a section at
    // VirtualAddress 0x5000 and PointerToRawData 0x3000, rva 0x5010 lies at offset 0x3010.
    auto toOffset = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        return (size_t)-1;
    };
    size_t exp = toOffset(dir.VirtualAddress);
    if (!dir.VirtualAddress || !at(exp, sizeof(IMAGE_EXPORT_DIRECTORY))) return names;
    auto ed = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(bytes.data() + exp);
    // AddressOfNames leads to an array of 4-byte addresses, one for each name. Functions exported
    // by ordinal alone have no entry there and so do not appear in the result.
    size_t table = toOffset(ed->AddressOfNames);
    for (DWORD i = 0; i < ed->NumberOfNames && at(table + 4 * i, 4); ++i) {
        size_t name = toOffset(*reinterpret_cast<const DWORD*>(bytes.data() + table + 4 * i));
        // An address outside the sections comes back as (size_t)-1 and ends the loop here; the
        // names found so far are kept.
        if (name >= bytes.size()) break;
        names.push_back(std::string(bytes.data() + name, strnlen(bytes.data() + name, bytes.size() - name)));
    }
    return names;
}
}

TEST(NimbrelDll, HostLoadsCreatesAndUnloads) {
    EXPECT_EQ(testutil::RunProcess(coretest::Quote(testutil::ExeFolder() + "NimbrelHost.exe") + " --selftest"), 0);
}

TEST(NimbrelDll, FailingExtensionInitRefusesTheLoad) {
    // Exit code 0 is wanted here too: the host process judges the refused load, and this test sees
    // just its verdict.
    EXPECT_EQ(testutil::RunProcess(coretest::Quote(testutil::ExeFolder() + "NimbrelHost.exe") +
                                   " --selftest --fail-ext-init"),
              0);
}

TEST(NimbrelDll, ExportsTheServiceFactoryUndecorated) {
    std::string image = testutil::ReadFile(testutil::ExeFolder() + "Nimbrel.dll");
    ASSERT_FALSE(image.empty());
    std::vector<std::string> names = ExportNames(image);
    // The whole name is compared, so a decorated form of it would not be counted.
    EXPECT_EQ(std::count(names.begin(), names.end(), "CreateNimbrelService"), 1);
    // Anything else exported must be a member of an exported C++ class.
    for (const std::string& n : names)
        if (n != "CreateNimbrelService") EXPECT_EQ(n.compare(0, 2, "_Z"), 0) << n;

    HMODULE module = LoadLibraryA("Nimbrel.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "CreateNimbrelService"), nullptr);
    FreeLibrary(module);
}

TEST(ModuleThread, KeepsItsLibraryLoadedUntilItEnds) {
    HMODULE probe = LoadLibraryA("core_module_probe.dll");
    ASSERT_NE(probe, nullptr);
    typedef HANDLE (*StartFn)(DWORD, volatile LONG*);
    auto start = reinterpret_cast<StartFn>(GetProcAddress(probe, "StartPinnedThread"));
    ASSERT_NE(start, nullptr);
    volatile LONG done = 0;
    // The thread sleeps 500 ms, which leaves time to free the library and look for it while the
    // thread still runs.
    HANDLE thread = start(500, &done);
    ASSERT_NE(thread, nullptr);
    // Gives back the reference LoadLibraryA took above. What keeps the library loaded from here on
    // must come from the thread's own start.
    FreeLibrary(probe);
    EXPECT_NE(GetModuleHandleA("core_module_probe.dll"), nullptr) << "unloaded under a running thread";

    ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(code, 7u);
    // GetModuleHandleA takes no reference, so the question itself cannot keep the library loaded.
    EXPECT_EQ(GetModuleHandleA("core_module_probe.dll"), nullptr);
}

namespace {
std::string g_deletedAtUnload;
// Lives in the test executable, so the probe's destructors can still call it while their own
// library unloads.
void OnDeleted(const char* name) { g_deletedAtUnload += name; }
}

TEST(ModuleUnload, DeletesEachCreatedSingletonOnceInCreationOrder) {
    HMODULE probe = LoadLibraryA("core_module_probe.dll");
    ASSERT_NE(probe, nullptr);
    typedef void (*MakeFn)(void (*)(const char*));
    auto make = reinterpret_cast<MakeFn>(GetProcAddress(probe, "MakeSingletons"));
    ASSERT_NE(make, nullptr);
    make(OnDeleted);
    // Creating the singletons, and asking for B twice, must not delete one.
    EXPECT_EQ(g_deletedAtUnload, "");
    FreeLibrary(probe);
    ASSERT_EQ(GetModuleHandleA("core_module_probe.dll"), nullptr);
    EXPECT_EQ(g_deletedAtUnload, "BAC");  // never 'N'
}
