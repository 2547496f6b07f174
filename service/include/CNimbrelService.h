// The service object behind INimbrelService. Used on the host's
// user-interface thread only.
#pragma once
#include "CompRecords.h"
#include "NimbrelService.h"

class CNimbrelBean;
class CDlgNimbrelLib;

class CNimbrelService : public INimbrelService {
public:
    explicit CNimbrelService(INimbrelCallback* host);
    ~CNimbrelService() override;

    void ShowGuideTip(const std::string& bigTypeName, const std::string& smallTypeName,
                      const std::string& title, int ownObjects) override;
    bool OpenLibrary() override;
    bool ShowLibrary(bool show) override;

    // Called by the guide client only.
    int OpenLibraryAtTip(const LOCATE_COMP_ARG* tip);
    bool ShowComponentSummary(const CompInfo& comp, const LOCATE_COMP_ARG* tip);

    CNimbrelBean* bean = nullptr;      // owned; null until the first open
    CDlgNimbrelLib* libDlg = nullptr;  // owned; outlives its window
    INimbrelCallback* host = nullptr;  // not owned

private:
    // A slot's frame while it calls the host or runs a dialog: a service
    // deleted meanwhile marks it (the frame then touches the service no
    // more), stops its bean calling the host, and ends its dialog.
    class CallWatch {
    public:
        explicit CallWatch(CNimbrelService* service) : m_service(service), m_outer(service->watch) {
            service->watch = this;
        }
        ~CallWatch() {
            if (!serviceGone) m_service->watch = m_outer;
        }
        CallWatch(const CallWatch&) = delete;
        CallWatch& operator=(const CallWatch&) = delete;

        CNimbrelBean* bean = nullptr;
        CDialog* dlg = nullptr;
        bool serviceGone = false;

    private:
        friend class CNimbrelService;
        CNimbrelService* m_service;
        CallWatch* m_outer;
    };
    CallWatch* watch = nullptr;  // the innermost; each knows the one outside it

    // The window exists, an open is still loading its start data, or any
    // other wait of the module runs (the user may click again in its
    // nested loop): the pair in use must not be replaced then.
    bool IsLibraryInUse() const;
    // Frees the bean and the window of the last open and makes new ones.
    void ReplaceLibrary(CWnd* parent);
    // "Nimbrel库正在运行！": the refusal of an open or a click while the
    // library is in use or the module waits.
    static void ShowRunningMessage(CWnd* parent);
};
