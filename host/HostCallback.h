// The sample host's answers to the module's callbacks: it keeps received
// component files in a folder of its own and names them, answers its major
// name and hidden big types from its settings, builds a simple view window
// for a summary file, and tells its main window what was applied.
// Host user-interface thread only.
#pragma once
#include <functional>
#include <map>
#include <string>
#include "NimbrelService.h"

class CHostCallback : public INimbrelCallback {
public:
    CHostCallback();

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

    // Where received component files are kept (with its trailing backslash).
    std::string componentFolder;
    // Applied components by the name the host gave them: their file's bytes.
    std::map<std::string, std::string> applied;
    // Called after every accepted component and every "show" request.
    std::function<void(const std::string& name, bool shown)> onChange;

private:
    int m_nextId = 1;
};
