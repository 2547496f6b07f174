#include "HostCallback.h"
#include <cstdio>
#include <cstdlib>

void CHostCallback::PreviewComponent(const CString& bigTypeName, const CString& smallTypeName,
                                     char*, int size) {
    printf("host: preview %s/%s (%d bytes)\n", bigTypeName.GetString(), smallTypeName.GetString(), size);
}

CString CHostCallback::InsertComponent(const CString& bigTypeName, const CString& smallTypeName,
                                       char* data, int size) {
    if (!data || size <= 0) return CString();
    CString name;
    name.Format("%s-%d", smallTypeName.GetString(), m_nextId++);
    applied[name.GetString()] = std::string(data, (size_t)size);
    printf("host: applied %s/%s as %s\n", bigTypeName.GetString(), smallTypeName.GetString(), name.GetString());
    return name;
}

bool CHostCallback::ShowComponentProperty(const CString&, const CString&, const CString& appliedName, int) {
    return applied.count(appliedName.GetString()) != 0;
}

CString CHostCallback::GetTypeDisplayText(const CString& typeName) { return typeName; }

CString CHostCallback::GetMajorName() {
    const char* major = getenv("NIMBREL_HOST_MAJOR");
    return CString(major ? major : "");
}

CWnd* CHostCallback::CreateComponentView(CWnd*, const CString&, const CString&, char*, int) {
    return nullptr;
}

void CHostCallback::GetHiddenBigTypes(HOST_STR_ARRAY** list) {
    if (list) *list = nullptr;
}

CString CHostCallback::InsertComponentEx(const APPLY_EX_ARG* arg) {
    if (!arg) return CString();
    return InsertComponent(CString(arg->bigTypeName), CString(arg->smallTypeName), arg->data, arg->size);
}

void CHostCallback::ReleaseComponentView(CWnd** view) {
    if (view) *view = nullptr;
}

void CHostCallback::FreeHiddenBigTypes(HOST_STR_ARRAY** list) {
    if (list && *list) {
        delete[] (*list)->items;
        delete *list;
        *list = nullptr;
    }
}
