// The guide client: turns a host's guide request into a background search
// and a picture-list tip of the network library's tip manager, and carries
// the tip's clicks (made on the manager's thread) over to the host's
// user-interface thread, where they open the library or a summary dialog.
#pragma once
#include <afx.h>
#include "CloudFunGuide.h"
#include "CompRecords.h"
#include "GuideRecords.h"
#include "ModuleHold.h"
#include "NimbrelService.h"
#include "Singleton.h"

class CNimbrelService;

// Heap blocks handed to the user-interface thread after a click; the
// procedure that receives one frees it. A queued block keeps the module
// loaded, whatever the network library does with queued calls at unload.
struct GUIDE_TIP_CLICK_PARAM {
    CModuleHold hold;
    CNimbrelService* service = nullptr;
    LOCATE_COMP_ARG criteria;
};

struct GUIDE_PIC_CLICK_PARAM {
    CModuleHold hold;
    CNimbrelService* service = nullptr;
    CompInfo comp;
    LOCATE_COMP_ARG criteria;
};

// Lives from the first guide request to the unload of the module.
class CNimbrelGuide : public NS_CLOUD_FUN_GUIDE::CCloudFunGuide,
                      public SingletonTemplate<CNimbrelGuide> {
public:
    CNimbrelGuide();
    ~CNimbrelGuide() override;

    void OnPicItemClick(GenericType* itemData, GenericType* tipData) override;
    void OnTipClick(GenericType* tipData) override;
    // Copies the request (an NbGTipData) and searches on a thread of its
    // own; false only when guide tips are not wanted now.
    bool ShowGuide(GenericType* tipData) override;

    static DWORD WINAPI GuideThreadProc(LPVOID request);
    static void OnTipClickInMainThread(void* param);
    static void OnPicClickInMainThread(void* param);
    // Where the tip's pictures are kept: the library window's picture folder.
    static CString GetGuidePicFolder();

    // Called by a service being deleted: later clicks must not reach it.
    // Does nothing when no guide exists (or it is being destroyed).
    static void ForgetService(const CNimbrelService* service);
    // The service clicks go to now; user-interface thread.
    static CNimbrelService* CurrentService();

    // The tip built from a search result; null when nothing was found.
    // The request is not taken over.
    static NS_CLOUD_FUN_GUIDE::PicListPaneInfo* BuildPane(const SEARCH_COMP_RES& found);
};

// The criteria a click passes on: the request's, with no component key.
LOCATE_COMP_ARG GuideCriteria(const NbGTipData& request);
