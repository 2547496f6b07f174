// Control and inspection hooks of QuarnNet.dll, for tests only.
#pragma once
#include "QuarnNetDef.h"
#include <windows.h>

extern "C" {

// Settings: "ProductId", "ProductVersion", "Link1Text", "Link1Url",
// "Link2Text", "Link2Url", "ServiceBase", "GuideEnabled", "TipWaitMs".
// A null value removes the test's value (the file/environment one applies).
QNNETAPI void QNTest_SetSetting(const char* name, const char* value);
QNNETAPI void QNTest_ResetSettings();

// Scripted answers of CQuarnException::HandleException per error code:
// IDRETRY, IDCANCEL or IDOK instead of a message box. Code 0 sets the answer
// for every code without its own (also unknown texts); answer 0 removes it.
QNNETAPI void QNTest_SetExceptionAnswer(int code, int answer);
QNNETAPI void QNTest_ClearExceptionAnswers();
// Messages presented so far (scripted or shown), oldest first.
QNNETAPI int QNTest_GetPresentedCount();
QNNETAPI BOOL QNTest_GetPresentedMessage(int index, char* buffer, int size);
QNNETAPI void QNTest_ClearPresented();

// The next `count` SyncAction calls fail with `errorText` (the command is
// deleted without being run). count 0 clears.
QNNETAPI void QNTest_InjectCommandFailure(const char* errorText, int count);
// Number of SyncAction calls that ran a command's call step.
QNNETAPI int QNTest_GetCommandRunCount();

// Cancels every progress wait now running; returns how many.
QNNETAPI int QNTest_CancelProgressWaits();
// The next `count` waits are cancelled as soon as they start.
QNNETAPI void QNTest_CancelNextWaits(int count);
QNNETAPI int QNTest_GetActiveWaitCount();
// Progress windows created so far (class "QuarnNetProgress", Cancel = IDCANCEL).
QNNETAPI int QNTest_GetProgressWindowCount();

// Download time-outs in ms (0 restores the defaults: 5000 connect, 15000 read
// of silence).
QNNETAPI void QNTest_SetHttpTimeouts(int connectMs, int readMs);
// A fixed overall limit for one address in ms (0 restores the rule: 60 s
// plus the file at 16 KiB/s).
QNNETAPI void QNTest_SetHttpDeadline(int ms);
// Each hash job of a big download first sleeps this long (0: none), so
// that a transfer ends while one runs.
QNNETAPI void QNTest_SetHashJobDelay(int ms);
// Hash jobs submitted and not yet ended, over all downloads.
QNNETAPI int QNTest_GetHashJobCount();

// Tips on show, in the order they were shown.
struct QNTestTipView {
    HWND popup;
    int tipKind;
    char title[256];
    char text[512];          // as given, with its <HL> marks
    char highlighted[256];   // the highlighted parts, joined
    int pictureCount;
    int pictureLoaded[2];    // non-zero when picture i is drawn from its file
    char captions[2][128];
};
QNNETAPI int QNTest_GetTipCount();
QNNETAPI BOOL QNTest_GetTip(int index, QNTestTipView* view);
// Clicks the tip's text (picture -1) or picture 0/1 with mouse messages;
// the handler then runs on the manager's thread. False for a bad index.
QNNETAPI BOOL QNTest_ClickTip(int index, int picture);
QNNETAPI DWORD QNTest_GetTipThreadId();
// Calls of the manager's IsTipsEnabled so far: the module's users of the
// real manager may not make them.
QNNETAPI int QNTest_GetTipsEnabledQueries();
// Waits until the manager has handled everything posted to it so far.
QNNETAPI BOOL QNTest_SyncTipThread(DWORD timeoutMs);
}
