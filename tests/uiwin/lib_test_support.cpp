/*
 * Plays the host for the library window and logs its preview, insert and show requests in the
 * order they arrive. Both insert callbacks run the test's hook, then keep the bytes under a fresh
 * name, which the property callback later looks up. Hidden types go out as a heap array that must
 * come back through the matching free callback.
 */
#include "lib_test_support.h"
#include <atomic>
#include <cstring>
#include <thread>

namespace uiwin {

void TestHost::PreviewComponent(const CString&, const CString&, char*, int)
{
    calls.push_back("preview");
}

CString TestHost::InsertComponent(const CString&, const CString& smallTypeName, char* data, int size)
{
    // Logged before the hook, so requests made from inside it come later in the list.
    calls.push_back("insert");
    if (onInsert)
        onInsert();
    if (!data || size <= 0)
        return CString();
    // Type "A" with nextId 1 becomes "A-1"; refused data returns earlier and uses up no number.
    CString name;
    name.Format("%s-%d", smallTypeName.GetString(), nextId++);
    applied[name.GetString()] = std::string(data, (size_t)size);
    return name;
}

CString TestHost::InsertComponentEx(const APPLY_EX_ARG* arg)
{
    calls.push_back("insertEx");
    if (onInsert)
        onInsert();
    if (!arg || !arg->data || arg->size <= 0)
        return CString();
    CString name;
    name.Format("%s-%d", arg->smallTypeName.c_str(), nextId++);
    applied[name.GetString()] = std::string(arg->data, (size_t)arg->size);
    return name;
}

bool TestHost::ShowComponentProperty(const CString&, const CString&, const CString& appliedName, int mode)
{
    calls.push_back("show:" + std::to_string(mode));
    return applied.count(appliedName.GetString()) != 0;
}

CString TestHost::GetTypeDisplayText(const CString& typeName)
{
    CString text;
    text.Format("%s说明(%s)", typeName.GetString(), typeName.GetString());
    return text;
}

void TestHost::GetHiddenBigTypes(HOST_STR_ARRAY** list)
{
    *list = nullptr;
    if (hidden.empty())
        return;
    // With nothing hidden the caller keeps the null set above.
    HOST_STR_ARRAY* arr = new HOST_STR_ARRAY;
    arr->items = new std::string[hidden.size()];
    for (size_t i = 0; i < hidden.size(); ++i)
        arr->items[i] = hidden[i];
    arr->reserved = 0;
    arr->count = (int)hidden.size();
    *list = arr;
}

void TestHost::FreeHiddenBigTypes(HOST_STR_ARRAY** list)
{
    if (list && *list) {
        delete[] (*list)->items;
        delete *list;
        *list = nullptr;
    }
}

void SetWorkArea(int width, int height)
{
    RECT r = {0, 0, width, height};
    SystemParametersInfoA(SPI_SETWORKAREA, 0, &r, 0);
}

} // namespace uiwin
