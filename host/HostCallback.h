// The sample host's answers to the module's callbacks.
#pragma once
#include <map>
#include <string>
#include "NimbrelService.h"

class CHostCallback : public INimbrelCallback {
public:
    void PreviewComponent(const CString& bigTypeName, const CString& smallTypeName, char* data,
                          int size) override;
    CString InsertComponent(const CString& bigTypeName, const CString& smallTypeName, char* data,
                            int size) override;
    bool ShowComponentProperty(const CString& bigTypeName, const CString& smallTypeName,
                               const CString& appliedName, int mode) override;
    CString GetTypeDisplayText(const CString& typeName) override;
    CString GetMajorName() override;
    CWnd* CreateComponentView(CWnd* parent, const CString& bigTypeName,
                              const CString& smallTypeName, char* data, int size) override;
    void GetHiddenBigTypes(HOST_STR_ARRAY** list) override;
    CString InsertComponentEx(const APPLY_EX_ARG* arg) override;
    void ReleaseComponentView(CWnd** view) override;
    void FreeHiddenBigTypes(HOST_STR_ARRAY** list) override;

    // Applied components by the name the host gave them: their file's bytes.
    std::map<std::string, std::string> applied;

private:
    int m_nextId = 1;
};
