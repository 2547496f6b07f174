// The process-wide guide tip manager: shows tips in small popups on a
// thread of its own and reports clicks to the tip's handler on that thread.
#pragma once
#include "QuarnNetDef.h"
#include "CloudFunGuide.h"

// Slot order is fixed; the manager is never deleted by its users.
class ICloudFunGuideMgr {
public:
    // Shows a tip. The manager takes over tip.pane and tip.tipData in every
    // case (it deletes them when the tip is closed, or at once when it
    // refuses the tip). Returns non-zero when the tip is shown or queued.
    virtual int ShowTip(const NS_CLOUD_FUN_GUIDE::TipInfo& tip) = 0;        // 0
    // Closes every tip on show.
    virtual void CloseAllTips() = 0;                                           // 1
    // A tip of this kind led the user to the library: its tips are closed.
    virtual void NotifyTipOpened(int tipKind) = 0;                             // 2
    // Switches the guide on or off (a user setting; off refuses tips).
    virtual void EnableGuide(int enable) = 0;                                  // 3
    // 0 when no guide tips are wanted now (guide off, or tips switched off).
    virtual int IsGuideEnabled() = 0;                                          // 4
    // The time-out (ms) of a guide search for tips of this kind, given to
    // the progress wait as its second value.
    virtual int GetTipWaitArg(int tipKind) = 0;                                // 5
    // Number of tips on show.
    virtual int GetTipCount() = 0;                                             // 6
    // Whether tips are switched on (EnableTips).
    virtual int IsTipsEnabled() = 0;                                           // 7
    // 0 while a modal window of the module is open: tips on show are hidden
    // and new ones wait; 1 shows them again.
    virtual void EnableTips(int enable) = 0;                                   // 8

protected:
    ~ICloudFunGuideMgr() {}
};

class QNNETAPI CCloudFunGuideMgrCreator {
public:
    // The manager, created (with its thread) on first use.
    static ICloudFunGuideMgr* GetCloudFunGuideMgr();
};
