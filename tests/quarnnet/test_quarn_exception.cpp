// Error texts: parsing, and what HandleException says and presents.
#include <gtest/gtest.h>
#include <thread>
#include "QuarnNet.h"
#include "QuarnNetTest.h"

namespace {
// One text and the results expected from parsing it. For a text not in the form, code is -1, area
// and kind are empty and message repeats the whole text.
struct ParseCase {
    const char* text;
    int unknown;
    int code;
    const char* area;
    const char* kind;
    const char* message;
};
}  // namespace

TEST(QuarnException, ParsesTheInfoTipForm) {
    // The third separator ends the header, so a later && belongs to the message:
    // "1001&&?&&&&消息&&带分隔" gives empty area, empty kind and "消息&&带分隔". The rejected rows have no
    // digits, a letter after the digits, no question mark, no third separator, or a prefix in
    // lower case.
    const ParseCase cases[] = {
        {"QNInfoTip::1005&&Common?&&NotFound&&企业构件分类为空！", 0, 1005, "Common", "NotFound", "企业构件分类为空！"},
        {"QNInfoTip::1002&&Session?&&Expired&&", 0, 1002, "Session", "Expired", ""},
        {"QNInfoTip::1001&&?&&&&消息&&带分隔", 0, 1001, "", "", "消息&&带分隔"},
        {"QNInfoTip::7&&A?&&B&&m", 0, 7, "A", "B", "m"},
        {"QNInfoTip::&&A?&&B&&m", 1, -1, "", "", "QNInfoTip::&&A?&&B&&m"},
        {"QNInfoTip::12a&&A?&&B&&m", 1, -1, "", "", "QNInfoTip::12a&&A?&&B&&m"},
        {"QNInfoTip::1005&&Common&&NotFound&&m", 1, -1, "", "", "QNInfoTip::1005&&Common&&NotFound&&m"},
        {"QNInfoTip::1005&&Common?&&NotFound", 1, -1, "", "", "QNInfoTip::1005&&Common?&&NotFound"},
        {"qninfotip::1005&&Common?&&NotFound&&m", 1, -1, "", "", "qninfotip::1005&&Common?&&NotFound&&m"},
        {"无法连接网络，请检查网络连接！", 1, -1, "", "", "无法连接网络，请检查网络连接！"},
        {"", 1, -1, "", "", ""},
    };
    for (const ParseCase& c : cases) {
        CQuarnException e(c.text, 0);
        EXPECT_EQ(e.IsUnknownException() != 0, c.unknown != 0) << c.text;
        EXPECT_EQ(e.GetErrorCode(), c.code) << c.text;
        EXPECT_EQ(e.GetErrorArea(), c.area) << c.text;
        EXPECT_EQ(e.GetErrorKind(), c.kind) << c.text;
        EXPECT_EQ(e.GetErrorMsg(), c.message) << c.text;
    }
    // MakeText builds the same form that the constructor parses, adding the question mark after
    // the area itself.
    EXPECT_EQ(CQuarnException::MakeText(1005, "Common", "NotFound", "空"), "QNInfoTip::1005&&Common?&&NotFound&&空");
}

namespace {
struct HandleCase {
    const char* text;
    int answer;   // scripted user answer
    int handled;  // expected HandleException(1)
};
}  // namespace

TEST(QuarnException, RetryOnlyWhenItCanHelp) {
    const HandleCase cases[] = {
        {"QNInfoTip::1001&&Network?&&NoResponse&&无法连接", IDRETRY, 1},
        {"QNInfoTip::1001&&Network?&&NoResponse&&无法连接", IDCANCEL, 0},
        {"QNInfoTip::1002&&Session?&&Expired&&会话", IDRETRY, 1},
        {"QNInfoTip::1007&&Download?&&ReadTimeout&&超时", IDRETRY, 1},
        {"QNInfoTip::1006&&Download?&&Md5Mismatch&&校验", IDRETRY, 1},
        {"QNInfoTip::1005&&Common?&&NotFound&&没有", IDRETRY, 0},
        {"QNInfoTip::1008&&Download?&&BadAddress&&地址", IDRETRY, 0},
        {"QNInfoTip::1004&&Common?&&Refused&&拒绝", IDRETRY, 0},
        {"QNInfoTip::1009&&Server?&&HttpServerError&&服务器出错", IDRETRY, 1},
        {"QNInfoTip::1010&&Server?&&HttpStatus&&拒绝", IDRETRY, 0},
        {"QNInfoTip::1011&&Server?&&BadAnswer&&无法识别", IDRETRY, 1},
        {"QNInfoTip::1012&&Server?&&TooLarge&&过大", IDRETRY, 0},
        {"QNInfoTip::1013&&Server?&&TypeError&&有误", IDRETRY, 0},
        {"QNInfoTip::4242&&X?&&Y&&未知代码", IDRETRY, 0},
        {"随便什么文字", IDRETRY, 0},
    };
    for (const HandleCase& c : cases) {
        QNTest_ClearExceptionAnswers();
        QNTest_ClearPresented();
        CQuarnException e(c.text, 0);
        QNTest_SetExceptionAnswer(e.IsUnknownException() ? 0 : e.GetErrorCode(), c.answer);
        EXPECT_EQ(e.HandleException(1) != 0, c.handled != 0) << c.text;
        // The message was presented, once.
        ASSERT_EQ(QNTest_GetPresentedCount(), 1) << c.text;
        char shown[512];
        QNTest_GetPresentedMessage(0, shown, sizeof shown);
        EXPECT_EQ(CString(shown), e.GetErrorMsg()) << c.text;
    }
    QNTest_ClearExceptionAnswers();
    // Without presenting, the answer is whether a retry can help at all.
    EXPECT_EQ(CQuarnException("QNInfoTip::1001&&N?&&K&&m").HandleException(0), 1);
    EXPECT_EQ(CQuarnException("QNInfoTip::1005&&N?&&K&&m").HandleException(0), 0);
}

namespace {
// Filled by the helper thread. The empty text at the start doubles as the sign that no box has
// been read yet.
struct BoxSeen {
    char text[256] = {0};
    char caption[64] = {0};
};
BOOL CALLBACK AnswerBox(HWND h, LPARAM lp) {
    char cls[16];
    GetClassNameA(h, cls, sizeof cls);
    // "#32770" is the window class of Windows dialogs, message boxes included. Returning TRUE goes
    // on to the thread's next window; FALSE ends this enumeration, and the caller's loop starts
    // another if the text was still empty.
    if (strcmp(cls, "#32770") != 0) return TRUE;
    BoxSeen* seen = reinterpret_cast<BoxSeen*>(lp);
    // The box may be found before it has its texts.
    if (!GetDlgItemTextA(h, 0xFFFF, seen->text, sizeof seen->text)) return FALSE;
    GetWindowTextA(h, seen->caption, sizeof seen->caption);
    // Does what pressing Retry would do. Posting returns at once, so the helper does not wait for
    // the box to close.
    PostMessageA(h, WM_COMMAND, IDRETRY, 0);
    return FALSE;
}
}  // namespace

TEST(QuarnException, UnscriptedErrorIsShownInAMessageBox) {
    QNTest_ClearExceptionAnswers();
    BoxSeen seen;
    // Taken before the helper starts, because inside the lambda the same call would return the
    // helper's own id and the box would not be found.
    const DWORD me = GetCurrentThreadId();
    std::thread user([&] {
        // Looks for the box for about 10 seconds (200 rounds of 50 ms) and stops once its text has
        // been read.
        for (int i = 0; i < 200 && !seen.text[0]; ++i) {
            Sleep(50);
            EnumThreadWindows(me, AnswerBox, reinterpret_cast<LPARAM>(&seen));
        }
    });
    CQuarnException e("QNInfoTip::1001&&Network?&&NoResponse&&无法连接服务器");
    EXPECT_EQ(e.HandleException(1), 1);   // the user chose Retry
    // HandleException returns only after the box is answered; joining then makes it safe to read
    // what the helper wrote.
    user.join();
    EXPECT_STREQ(seen.text, "无法连接服务器");
    EXPECT_STREQ(seen.caption, "Quarn软件");
}
