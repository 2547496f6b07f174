// Picture downloads into a folder: arrival message, local hits, hostile
// names, cancel.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include "loopback_http.h"
#include "QuarnNet.h"
#include "QuarnNetTest.h"
#include "test_util.h"

namespace {
const UINT WM_PIC_READY = WM_USER + 2001;
// Longer than any test waits: a server holding this long never answers.
const int kForever = 600000;

// A message-only window that collects arrived paths.
struct Receiver {
    HWND wnd = nullptr;
    // Filled by Proc on the thread that made the window, the same one that reads it in the tests,
    // so it needs no lock.
    std::vector<std::string> paths;

    Receiver() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "PicTestReceiver";
        // Fails harmlessly from the second Receiver on, since the class is then registered already
        // and CreateWindowExA finds it.
        RegisterClassA(&wc);
        wnd = CreateWindowExA(0, "PicTestReceiver", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        // The window keeps the address of this object, so a Receiver must not be copied or moved.
        // Messages that come during creation find no pointer yet, but they go to DefWindowProcA,
        // which needs none.
        SetWindowLongPtrA(wnd, GWLP_USERDATA, (LONG_PTR)this);
    }
    ~Receiver() {
        if (wnd) DestroyWindow(wnd);
    }
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_PIC_READY) {
            Receiver* self = (Receiver*)GetWindowLongPtrA(h, GWLP_USERDATA);
            // Copied out at once: lParam points to the sender's string, which need not outlive the
            // call.
            self->paths.push_back(reinterpret_cast<const CString*>(l)->GetString());
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    }
    // Pumps messages until `count` paths arrived or the time is up.
    bool WaitFor(size_t count, DWORD ms) {
        DWORD start = GetTickCount();
        // The unsigned difference stays right when the tick count wraps to 0.
        while (paths.size() < count && GetTickCount() - start < ms) {
            // QS_ALLINPUT includes messages sent by other threads, so a worker's message ends the
            // 50 ms wait early. PeekMessageA then runs Proc for it.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        }
        return paths.size() >= count;
    }
};

bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The pattern is appended as it is, so the folder has to end in a backslash. A missing folder
// counts as 0, like an empty one.
int CountFiles(const std::string& folder, const char* pattern) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do {
        // Also leaves out the "." and ".." entries, which "*" would match.
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return n;
}

// Gives each test its own server and temporary root. The picture folder is only named here, not
// made, so that a test can see the downloader make it.
class CloudPic : public ::testing::Test {
protected:
    void SetUp() override {
        root = testutil::MakeTempFolder("pics");
        folder = root + "DovraPic\\Nimbrel";
        // 54 header bytes and 6 rows of 24 make 198 bytes. It is a BMP served under .jpg names;
        // the tests compare bytes and do not look at the format.
        picture = MakeBmp(8, 6, 200, 10, 10);
        HttpRoute r;
        r.body = picture;
        server.Set("/p.jpg", r);
        HttpRoute slow = r;
        // Holds the request open without an answer until Stop wakes the server's worker.
        slow.delayMs = kForever;
        server.Set("/slow.jpg", slow);
    }
    void TearDown() override { server.Stop(); }
    std::vector<std::string> Urls(const char* path) { return {server.Url(path)}; }

    LoopbackHttp server;
    std::string root, folder, picture;
};
}  // namespace

TEST_F(CloudPic, PictureArrivesThroughATemporaryFileAndIsAnnounced) {
    Receiver rx;
    CCloudPicMng mng(false, folder.c_str());
    EXPECT_TRUE(Exists(folder));   // the downloader makes its folder
    const std::string name = "构件图片.jpg";
    // Not local yet, so the call returns empty and the path comes later by message.
    CString got = mng.GetPic(name.c_str(), Md5Of(picture).c_str(), Urls("/p.jpg"), (long long)picture.size(),
                             WM_PIC_READY, rx.wnd);
    EXPECT_TRUE(got.IsEmpty());
    ASSERT_TRUE(rx.WaitFor(1, 15000));
    const std::string expected = folder + "\\" + name;
    EXPECT_EQ(rx.paths[0], expected);
    EXPECT_EQ(testutil::ReadFile(expected), picture);
    // The temporary file has to be renamed or removed by the time the message arrives.
    EXPECT_EQ(CountFiles(folder + "\\", "*.tmp"), 0);
    // Now it is local: the path comes back at once, nothing is fetched.
    int hits = server.Hits("/p.jpg");
    // The same arguments again: this time the return value is the path, and the unchanged hit
    // count shows that no request was made.
    EXPECT_EQ(std::string(mng.GetPic(name.c_str(), Md5Of(picture).c_str(), Urls("/p.jpg"), (long long)picture.size(),
                                     WM_PIC_READY, rx.wnd)),
              expected);
    EXPECT_EQ(server.Hits("/p.jpg"), hits);
    mng.CancelAllThread();
}

TEST_F(CloudPic, NameWithBackslashTrailByteStaysInTheFolder) {
    // 0xB1 0x5C is one GBK character whose trail byte is '\'.
    const std::string name = "\xB1\x5C" "a.jpg";
    ASSERT_TRUE(CCloudPicMng::IsPlainFileName(name.c_str()));
    Receiver rx;
    CCloudPicMng mng(false, folder.c_str());
    mng.GetPic(name.c_str(), Md5Of(picture).c_str(), Urls("/p.jpg"), (long long)picture.size(), WM_PIC_READY, rx.wnd);
    ASSERT_TRUE(rx.WaitFor(1, 15000));
    EXPECT_EQ(rx.paths[0], folder + "\\" + name);
    EXPECT_EQ(testutil::ReadFile(folder + "\\" + name), picture);
}

TEST_F(CloudPic, BrokenPictureIsNotKept) {
    // Synchronous: the fetch has ended when GetPic returns.
    CCloudPicMng mng(true, folder.c_str());
    EXPECT_TRUE(mng.GetPic("bad.jpg", "00000000000000000000000000000000", Urls("/p.jpg"), (long long)picture.size(),
                           WM_PIC_READY, (HWND) nullptr)
                    .IsEmpty());
    // One hit shows that the picture was fetched and then dropped, not refused beforehand.
    EXPECT_EQ(server.Hits("/p.jpg"), 1);
    EXPECT_FALSE(Exists(folder + "\\bad.jpg"));
    // Covers every file name, so a leftover temporary file fails here too.
    EXPECT_EQ(CountFiles(folder + "\\", "*"), 0);
}

TEST_F(CloudPic, HostileNamesAreRefused) {
    // Covers folder separators, drives, streams, wildcards, device names in any case and with
    // extensions, and the trailing dot or space that Windows strips. It also has a name one
    // character longer than the 200 accepted below, and a lead byte without its second byte.
    const std::string hostile[] = {
        "", ".", "..", "..\\evil.jpg", "../evil.jpg", "a\\b.jpg", "a/b.jpg", "\\\\server\\share.jpg",
        "C:evil.jpg", "c:\\evil.jpg", "pic.jpg:stream", "CON", "con.jpg", "Nul.txt", "PRN", "aux.jpg",
        "COM1.jpg", "lpt9", "CONIN$", "a..b.jpg", "name.", "name ", "a\tb.jpg", "a*b.jpg", "a?b.jpg",
        "a<b.jpg", "a|b.jpg", "a\"b.jpg", std::string(201, 'x'), "\xB1",
    };
    Receiver rx;
    CCloudPicMng mng(false, folder.c_str());
    for (const std::string& name : hostile) {
        EXPECT_FALSE(CCloudPicMng::IsPlainFileName(name.c_str())) << name;
        EXPECT_TRUE(mng.GetPic(name.c_str(), Md5Of(picture).c_str(), Urls("/p.jpg"), (long long)picture.size(),
                               WM_PIC_READY, rx.wnd)
                        .IsEmpty())
            << name;
    }
    // A name with an embedded zero.
    EXPECT_FALSE(CCloudPicMng::IsPlainFileName(CString("a\0b.jpg", 7)));
    mng.CancelAllThread();   // joins any worker there might be
    rx.WaitFor(1, 0);
    EXPECT_TRUE(rx.paths.empty());
    // No request at all: the names are turned down before anything goes on the network.
    EXPECT_EQ(server.TotalHits(), 0);
    // This is where "..\evil.jpg" would land, one level above the picture folder.
    EXPECT_FALSE(Exists(root + "DovraPic\\evil.jpg"));
    // Near misses that must pass: COM10 and con1 are not device names, a leading dot is allowed,
    // and 200 characters is the longest name taken.
    const std::string plain[] = {"abc.jpg", "构件.jpg", "COM10.jpg", "a b-c_1.jpg", "con1.jpg", ".hidden.jpg",
                                 std::string(200, 'y')};
    for (const std::string& name : plain) EXPECT_TRUE(CCloudPicMng::IsPlainFileName(name.c_str())) << name;
}

TEST_F(CloudPic, NoMessageToAWindowThatIsGone) {
    Receiver rx;
    // Made and destroyed at once, which leaves a handle value that was real but names no window
    // any more.
    HWND gone = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    CCloudPicMng mng(false, folder.c_str());
    mng.GetPic("x.jpg", Md5Of(picture).c_str(), Urls("/p.jpg"), (long long)picture.size(), WM_PIC_READY, gone);
    // No message can tell when the picture is there, so the test polls for the file itself.
    ASSERT_TRUE(LoopbackHttp::WaitUntil([&] { return Exists(folder + "\\x.jpg") ? 1 : 0; }, 1, 30000))
        << "the picture did not arrive";
    // The test thread owns no window the message could reach; the live
    // receiver gets nothing either.
    mng.CancelAllThread();
    rx.WaitFor(1, 0);
    EXPECT_TRUE(rx.paths.empty());
}

TEST_F(CloudPic, CancelClosesTransfersAndSendsNothingAfterwards) {
    Receiver rx;
    CCloudPicMng* mng = new CCloudPicMng(false, folder.c_str());
    for (int i = 0; i < 6; ++i) {
        std::string name = "slow" + std::to_string(i) + ".jpg";
        mng->GetPic(name.c_str(), Md5Of(picture).c_str(), Urls("/slow.jpg"), (long long)picture.size(), WM_PIC_READY,
                    rx.wnd);
    }
    // Cancelling before the six requests have reached the server would test only work that had not
    // begun.
    ASSERT_TRUE(LoopbackHttp::WaitUntil([&] { return server.Hits("/slow.jpg"); }, 6, 30000))
        << "the transfers did not start";
    mng->CancelAllThread();
    // A manager that was cancelled takes no new work: the result is empty, and the server sees no
    // request for /p.jpg.
    EXPECT_TRUE(mng->GetPic("after.jpg", Md5Of(picture).c_str(), Urls("/p.jpg"), (long long)picture.size(),
                            WM_PIC_READY, rx.wnd)
                    .IsEmpty());
    delete mng;
    rx.WaitFor(1, 0);
    EXPECT_TRUE(rx.paths.empty());
    EXPECT_EQ(server.Hits("/p.jpg"), 0);
    // The cancelled transfers must not leave temporary files either.
    EXPECT_EQ(CountFiles(folder + "\\", "*"), 0);
    server.Stop();
}

TEST_F(CloudPic, CancelOnTheWindowsThreadDoesNotDeadlockWithASendingWorker) {
    Receiver rx;
    CCloudPicMng mng(false, folder.c_str());
    mng.GetPic("w.jpg", Md5Of(picture).c_str(), Urls("/p.jpg"), (long long)picture.size(), WM_PIC_READY, rx.wnd);
    // Not pumping: once the file is in place the worker blocks sending to us.
    bool sending = false;
    // At most 400 rounds of 25 ms, about 10 seconds.
    for (int i = 0; i < 400 && !sending; ++i) {
        // The high word tells which kinds of message are waiting now. Asking does not deliver
        // them, so the worker stays blocked in its send.
        sending = (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
        if (!sending) Sleep(25);
    }
    ASSERT_TRUE(sending) << "the worker never sent its message";
    // A deadlock here would hang the whole run: end the process with a word instead.
    HANDLE joined = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Ends the process when 30 seconds pass without the event. It starts only after the ASSERT
    // above, whose early return would otherwise destroy a thread not yet joined.
    std::thread watchdog([joined] {
        if (WaitForSingleObject(joined, 30000) != WAIT_OBJECT_0) {
            fprintf(stderr, "CancelAllThread and the sending worker wait on each other\n");
            fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    });
    mng.CancelAllThread();   // takes the sent message while it joins
    // Set before the join, or the watchdog would run its full time and end the process. The handle
    // is closed only after the join because the watchdog waits on it.
    SetEvent(joined);
    watchdog.join();
    CloseHandle(joined);
    // The test never pumped, so this message came in during CancelAllThread.
    ASSERT_EQ(1u, rx.paths.size());
    EXPECT_EQ(folder + "\\w.jpg", rx.paths[0]);
}

TEST_F(CloudPic, SynchronousModeReturnsThePath) {
    CCloudPicMng mng(true, folder.c_str());
    // No window is needed: the call itself returns the path once the file is there.
    CString got = mng.GetPic("s.jpg", Md5Of(picture).c_str(), Urls("/p.jpg"), (long long)picture.size(), WM_PIC_READY,
                             (HWND) nullptr);
    EXPECT_EQ(std::string(got), folder + "\\s.jpg");
}

TEST_F(CloudPic, APagesPicturesAreFetchedAtOnce) {
    // Each answer waits until 16 requests are in flight: fewer workers than
    // that and no picture ever comes.
    HttpRoute gated;
    gated.body = picture;
    // The sixteenth request releases the first fifteen, and the last four of the twenty find the
    // count already reached.
    gated.waitForHits = 16;
    server.Set("/gated.jpg", gated);
    Receiver rx;
    CCloudPicMng mng(false, folder.c_str());
    for (int i = 0; i < 20; ++i)
        mng.GetPic(("page" + std::to_string(i) + ".jpg").c_str(), Md5Of(picture).c_str(), Urls("/gated.jpg"),
                   (long long)picture.size(), WM_PIC_READY, rx.wnd);
    EXPECT_TRUE(rx.WaitFor(20, 60000)) << rx.paths.size() << " of 20 pictures arrived, "
                                       << server.Hits("/gated.jpg") << " requests";
    mng.CancelAllThread();
}

TEST_F(CloudPic, APictureAskedWhileOthersStallGetsAWorkerOfItsOwn) {
    // The stalled transfers outlast the wait below.
    QNTest_SetHttpTimeouts(0, kForever);
    // Sets the limits back on every way out, including an ASSERT that returns early. It is
    // declared before the manager, so the manager is destroyed while the long limit still holds.
    struct Restore {
        ~Restore() { QNTest_SetHttpTimeouts(0, 0); }
    } restore;
    Receiver rx;
    CCloudPicMng mng(false, folder.c_str());
    for (int i = 0; i < 2; ++i)
        mng.GetPic(("stalled" + std::to_string(i) + ".jpg").c_str(), Md5Of(picture).c_str(), Urls("/slow.jpg"),
                   (long long)picture.size(), WM_PIC_READY, rx.wnd);
    // Both workers must be stuck before the third picture is asked for, or one of them could still
    // pick it up.
    ASSERT_TRUE(LoopbackHttp::WaitUntil([&] { return server.Hits("/slow.jpg"); }, 2, 30000))
        << "the stalled transfers did not start";
    // The busy workers never finish: only a new one can fetch this.
    mng.GetPic("later.jpg", Md5Of(picture).c_str(), Urls("/p.jpg"), (long long)picture.size(), WM_PIC_READY, rx.wnd);
    EXPECT_TRUE(rx.WaitFor(1, 30000)) << "the picture asked later waited for the stalled ones";
    mng.CancelAllThread();
}

TEST_F(CloudPic, CancelReturnsWhateverTheServerSends) {
    // The second size is 2^64 - 20. Read as a signed 64-bit number it is -20, and an unsigned sum
    // with 20 or more wraps round to a small value.
    const std::string badChunk = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nFFFFFFFFFFFFFFEC\r\n";
    HttpRoute silentAfterBadChunk;
    silentAfterBadChunk.raw = badChunk + "abc";
    silentAfterBadChunk.holdMs = kForever;
    server.Set("/badchunk.jpg", silentAfterBadChunk);
    HttpRoute floodAfterBadChunk;
    floodAfterBadChunk.raw = badChunk;
    // After the bad size line come 4 GiB of bytes, so the connection does not fall silent.
    floodAfterBadChunk.generated = 1LL << 32;
    server.Set("/flood.jpg", floodAfterBadChunk);
    HttpRoute crawl;
    crawl.body = picture;
    // One byte a second, the head included: the transfer keeps moving but takes minutes.
    crawl.trickleMs = 1000;
    server.Set("/crawl.jpg", crawl);
    const char* paths[] = {"/badchunk.jpg", "/flood.jpg", "/crawl.jpg", "/slow.jpg"};
    Receiver rx;
    CCloudPicMng* mng = new CCloudPicMng(false, folder.c_str());
    // Gives the eight requests the names c0.jpg to c7.jpg, so that none shares a file with
    // another.
    int n = 0;
    for (const char* path : paths)
        for (int i = 0; i < 2; ++i)
            mng->GetPic(("c" + std::to_string(n++) + ".jpg").c_str(), Md5Of(picture).c_str(), Urls(path),
                        (long long)picture.size(), WM_PIC_READY, rx.wnd);
    for (const char* path : paths)
        ASSERT_TRUE(LoopbackHttp::WaitUntil([&] { return server.Hits(path); }, 2, 30000)) << path << " not asked";
    // On a thread of its own, so that a cancel that never returns fails here.
    HANDLE canceller = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD {
            static_cast<CCloudPicMng*>(p)->CancelAllThread();
            return 0;
        },
        mng, 0, nullptr);
    ASSERT_NE(canceller, nullptr);
    const bool returned = WaitForSingleObject(canceller, 20000) == WAIT_OBJECT_0;
    CloseHandle(canceller);
    // Returning here leaves the manager alive on purpose: the cancelling thread may still be using
    // it. That is why it is on the heap.
    ASSERT_TRUE(returned) << "CancelAllThread did not return";
    delete mng;
    rx.WaitFor(1, 0);
    EXPECT_TRUE(rx.paths.empty());
    EXPECT_EQ(CountFiles(folder + "\\", "*"), 0);
}
