// Whole-file downloads against a loopback server of the test.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>
#include "loopback_http.h"
#include "QuarnNet.h"
#include "QuarnNetTest.h"
#include <psapi.h>

namespace {
// The tail is not ASCII, so its length in bytes depends on the source encoding. The tests take the
// size from size() and never write it out.
const std::string kBody = std::string(5000, 'x') + "构件数据";
// Longer than any test waits: a server holding this long never answers.
const int kForever = 600000;
const long long kMiB = 1 << 20;

struct DownloadOutcome {
    int ok = 0;
    std::string data;
    CString error;
    // Parses the error text back into its kind, the way a caller who gets only the text has to.
    std::string Kind() const { return CQuarnException(error).GetErrorKind().GetString(); }
};

// Runs one download and takes over its result. The array belongs to the caller, so it is copied
// and freed here; when none is handed out, data stays empty.
DownloadOutcome Fetch(const std::vector<std::string>& urls, const std::string& md5, int size) {
    char* data = nullptr;
    int received = size;
    DownloadOutcome out;
    out.ok = CQuarnHttpFile::Download(urls, md5.c_str(), size, false, data, received, out.error);
    if (data) {
        out.data.assign(data, (size_t)received);
        delete[] data;
    }
    return out;
}

// A download on a thread of its own, as the bean's worker runs it.
class BackgroundDownload {
public:
    BackgroundDownload(std::vector<std::string> urls, std::string md5, int size)
        : m_urls(std::move(urls)), m_md5(std::move(md5)), m_size(size) {
        // Started in the body, after the other members are set, because Proc reads them at once.
        // The thread holds this address, so the object must stay where it is.
        m_thread = CreateThread(nullptr, 0, Proc, this, 0, nullptr);
    }
    ~BackgroundDownload() {
        // The thread writes into this object, so it has to be gone before the members are. One
        // that will not end in 60 seconds is reported and killed, so that the other tests can go
        // on.
        if (WaitForSingleObject(m_thread, 60000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the download thread did not end";
            TerminateThread(m_thread, 1);
        }
        CloseHandle(m_thread);
    }
    HANDLE Thread() const { return m_thread; }
    // The user gives the progress wait up, as Cancel in the window does.
    void CancelWait() {
        // Arms one cancelled wait, which the Waiting call below uses up. It must come right before
        // that call, or another wait could take it.
        QNTest_CancelNextWaits(1);
        CProgressDeamon deamon;
        EXPECT_FALSE(deamon.Waiting(m_thread, "正在下载...", -1, 0));
    }
    // Returns true once the thread is over, and may be asked again. It does not cancel anything
    // itself.
    bool Ended(DWORD ms) { return WaitForSingleObject(m_thread, ms) == WAIT_OBJECT_0; }
    // Read it only after Ended returned true: the thread fills it without a lock.
    const DownloadOutcome& Outcome() const { return m_outcome; }

private:
    static DWORD WINAPI Proc(LPVOID p) {
        BackgroundDownload* self = static_cast<BackgroundDownload*>(p);
        self->m_outcome = Fetch(self->m_urls, self->m_md5, self->m_size);
        return 0;
    }
    std::vector<std::string> m_urls;
    std::string m_md5;
    int m_size;
    DownloadOutcome m_outcome;
    HANDLE m_thread;
};

// A chunked answer whose second size line does not fit 64 bits.
std::string BadChunkHead() {
    // The first chunk is sound, so decoding has begun when the second size arrives. That one is
    // 2^64 - 20, more than a signed 64-bit number can hold.
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
           "5\r\nhello\r\nFFFFFFFFFFFFFFEC\r\n";
}

// Serves one sound file and variants that each differ from it in a known way, so a test picks its
// failure by path. The time limits and other hooks are global, not part of the fixture.
class HttpDownload : public ::testing::Test {
protected:
    void SetUp() override {
        HttpRoute good;
        good.body = kBody;
        server.Set("/good", good);
        server.Set("/good2", good);
        HttpRoute chunked = good;
        chunked.chunked = true;
        server.Set("/chunked", chunked);
        HttpRoute longer = good;
        // The whole file is sent, but 10 more bytes are promised than ever come.
        longer.declaredLength = (long long)kBody.size() + 10;
        server.Set("/declared-longer", longer);
        HttpRoute cut = good;
        cut.declaredLength = (long long)kBody.size();
        // The length is right, but the connection closes after 100 body bytes.
        cut.cutAfter = 100;
        server.Set("/cut", cut);
        HttpRoute extra = good;
        extra.body = kBody + "tail";
        // Without a length only the close ends the body, so the 4 extra bytes can be measured only
        // against the size the caller expects.
        extra.noLength = true;
        server.Set("/extra", extra);
        HttpRoute broken = good;
        // One changed byte and the same size, so the MD5 alone can tell.
        broken.body[10] = 'y';
        server.Set("/corrupt", broken);
        HttpRoute failing;
        failing.status = 500;
        failing.body = "oops";
        server.Set("/error", failing);
        HttpRoute silent = good;
        silent.delayMs = kForever;
        server.Set("/silent", silent);
    }
    void TearDown() override {
        // The hooks outlive the fixture; a limit or delay left behind would change the tests that
        // run next.
        QNTest_SetHttpTimeouts(0, 0);
        QNTest_SetHttpDeadline(0);
        QNTest_SetHashJobDelay(0);
        QNTest_CancelNextWaits(0);
        server.Stop();
    }

    LoopbackHttp server;
    const std::string md5 = Md5Of(kBody);
    const int size = (int)kBody.size();
};

int CodeOf(const CString& text) { return CQuarnException(text).GetErrorCode(); }
}  // namespace

TEST_F(HttpDownload, GoodFileComesBackAsArray) {
    for (const char* path : {"/good", "/chunked"}) {
        DownloadOutcome r = Fetch({server.Url(path)}, md5, size);
        EXPECT_EQ(r.ok, 1) << path << " " << r.error.GetString();
        EXPECT_EQ(r.data, kBody) << path;
    }
}

TEST_F(HttpDownload, FileTrickledByteByByteArrivesWhole) {
    HttpRoute slow;
    slow.body = kBody.substr(0, 300);
    // The head is trickled too, so header lines also arrive in single bytes.
    slow.trickleMs = 2;
    server.Set("/trickle", slow);
    DownloadOutcome r = Fetch({server.Url("/trickle")}, Md5Of(slow.body), (int)slow.body.size());
    EXPECT_EQ(r.ok, 1) << r.error.GetString();
    EXPECT_EQ(r.data, slow.body);
}

TEST_F(HttpDownload, Md5ComparesWithoutCase) {
    std::string upper = md5;
    // The cast matters: toupper is undefined for negative values, which a plain char can hold.
    for (char& c : upper) c = (char)toupper((unsigned char)c);
    EXPECT_EQ(Fetch({server.Url("/good")}, upper, size).ok, 1);
}

TEST_F(HttpDownload, SameVariableForExpectedAndReceivedSize) {
    char* data = nullptr;
    int n = size;
    CString error;
    // n is both the expected size and the place for the received one. Writing the second must not
    // spoil the comparison with the first.
    ASSERT_EQ(CQuarnHttpFile::Download({server.Url("/good")}, md5.c_str(), n, false, data, n, error), 1);
    EXPECT_EQ(n, size);
    delete[] data;
}

TEST_F(HttpDownload, AddressesAreTriedInOrderUntilOneWorks) {
    // Refused, not found, wrong MD5, then sound: the first three must each lead on to the next
    // address, and the fifth must not be asked.
    DownloadOutcome r = Fetch({DeadAddress("/x"), server.Url("/missing"), server.Url("/corrupt"), server.Url("/good"),
                               server.Url("/good2")},
                              md5, size);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(server.Hits("/missing"), 1);
    EXPECT_EQ(server.Hits("/corrupt"), 1);
    EXPECT_EQ(server.Hits("/good"), 1);
    EXPECT_EQ(server.Hits("/good2"), 0);
}

struct FailureCase {
    const char* name;
    // The word "dead" is replaced by an address from DeadAddress when the case runs.
    std::vector<std::string> paths;   // on the server, or "dead"
    int expectedCode;
    const char* kind;
};

TEST_F(HttpDownload, FailuresGiveTheirErrorText) {
    // Each case names the code and the kind that the error text must carry. With /corrupt followed
    // by "dead" the result is ConnectFailed, not Md5Mismatch: the last address tried decides.
    const FailureCase cases[] = {
        {"declared size differs", {"/declared-longer"}, QN_ERR_DATA, "SizeMismatch"},
        {"connection cut short", {"/cut"}, QN_ERR_DATA, "SizeMismatch"},
        {"more bytes than declared", {"/extra"}, QN_ERR_DATA, "SizeMismatch"},
        {"wrong md5", {"/corrupt"}, QN_ERR_DATA, "Md5Mismatch"},
        {"not found", {"/missing"}, QN_ERR_NOT_FOUND, "NotFound"},
        {"server error", {"/error"}, QN_ERR_SERVER, "ServerError"},
        {"server gone", {"dead"}, QN_ERR_NETWORK, "ConnectFailed"},
        {"last address decides", {"/corrupt", "dead"}, QN_ERR_NETWORK, "ConnectFailed"},
        {"no address", {}, QN_ERR_ADDRESS, "NoAddress"},
    };
    for (const FailureCase& c : cases) {
        std::vector<std::string> urls;
        for (const std::string& p : c.paths) urls.push_back(p == "dead" ? DeadAddress("/x") : server.Url(p));
        DownloadOutcome r = Fetch(urls, md5, size);
        EXPECT_EQ(r.ok, 0) << c.name;
        // A failed download must not hand out partial data.
        EXPECT_TRUE(r.data.empty()) << c.name;
        CQuarnException e(r.error);
        EXPECT_FALSE(e.IsUnknownException()) << c.name << ": " << r.error.GetString();
        EXPECT_EQ(e.GetErrorCode(), c.expectedCode) << c.name;
        EXPECT_EQ(e.GetErrorKind(), c.kind) << c.name;
        EXPECT_FALSE(e.GetErrorMsg().IsEmpty()) << c.name;
    }
}

TEST_F(HttpDownload, SlowServersMeetTheTimeLimits) {
    // One byte every 50 ms never trips the silence limit; the file would
    // take minutes. The silent server never answers, so any silence limit
    // is the right one.
    HttpRoute crawl;
    crawl.body = kBody;
    // The body alone has over 5000 bytes, so it needs more than 250 seconds, far beyond the 1.5
    // second deadline.
    crawl.trickleMs = 50;
    server.Set("/crawl", crawl);
    const struct {
        const char* path;
        int readMs, deadlineMs;
        const char* kind;
    } cases[] = {{"/silent", 300, 0, "ReadTimeout"}, {"/crawl", 0, 1500, "TooSlow"}};
    for (const auto& c : cases) {
        // Each case shortens one limit and passes 0 for the other, so the expected kind shows
        // which one ended it.
        QNTest_SetHttpTimeouts(0, c.readMs);
        QNTest_SetHttpDeadline(c.deadlineMs);
        DownloadOutcome r = Fetch({server.Url(c.path)}, md5, size);
        EXPECT_EQ(r.ok, 0) << c.path;
        EXPECT_EQ(CodeOf(r.error), QN_ERR_TIMEOUT) << c.path;
        EXPECT_EQ(r.Kind(), c.kind) << c.path;
    }
}

TEST_F(HttpDownload, SilenceLimitCountsFromTheConnectionNotTheConnectLimit) {
    // The connection stands at once and the server says nothing: the
    // silence limit ends it long before the connect limit would.
    QNTest_SetHttpTimeouts(kForever, 300);
    BackgroundDownload d({server.Url("/silent")}, md5, size);
    ASSERT_TRUE(d.Ended(30000)) << "the silent server was given the connect limit";
    EXPECT_EQ(d.Outcome().Kind(), "ReadTimeout");
}

TEST_F(HttpDownload, BadChunkSizeEndsTheDownload) {
    // After the size line: silence, then an endless stream of bytes.
    HttpRoute silent;
    // Three bytes of the huge chunk, then nothing, so a client that believes the size waits for
    // the rest.
    silent.raw = BadChunkHead() + "abc";
    silent.holdMs = kForever;
    server.Set("/badchunk-silent", silent);
    HttpRoute flood;
    flood.raw = BadChunkHead();
    // 4 GiB that the server sends as fast as the client reads.
    flood.generated = 1LL << 32;
    server.Set("/badchunk-flood", flood);
    // Half a second of silence ends the first case if nothing else does. It cannot end the second,
    // where bytes keep coming.
    QNTest_SetHttpTimeouts(0, 500);
    for (const char* path : {"/badchunk-silent", "/badchunk-flood"}) {
        BackgroundDownload d({server.Url(path)}, md5, size);
        ASSERT_TRUE(d.Ended(30000)) << path << ": the download did not end";
        EXPECT_EQ(d.Outcome().ok, 0) << path;
        EXPECT_TRUE(d.Outcome().data.empty()) << path;
    }
}

TEST_F(HttpDownload, SizeAboveTheExpectedIsRefusedBeforeItIsStored) {
    // Nothing but the silence limit or the refusal could end these.
    QNTest_SetHttpTimeouts(0, kForever);
    QNTest_SetHttpDeadline(kForever);
    HttpRoute declared;
    // 4294967296 is 2^32, which becomes 0 when cut to 32 bits. The size has to be compared at full
    // width.
    declared.raw = "HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n";
    declared.holdMs = kForever;
    server.Set("/declared-huge", declared);
    HttpRoute endless;
    endless.generated = 1LL << 32;
    // No length to refuse here: the client has to notice while receiving that the body has
    // outgrown the expected size.
    endless.noLength = true;
    server.Set("/endless", endless);
    HttpRoute endlessChunked = endless;
    endlessChunked.noLength = false;
    endlessChunked.chunked = true;
    // Each chunk is a sound 64 KiB, so no single size line looks wrong and only the running total
    // gives the excess away.
    endlessChunked.chunkSize = 65536;
    server.Set("/endless-chunked", endlessChunked);
    for (const char* path : {"/declared-huge", "/endless", "/endless-chunked"}) {
        BackgroundDownload d({server.Url(path)}, md5, size);
        ASSERT_TRUE(d.Ended(30000)) << path << ": the download did not end";
        EXPECT_EQ(d.Outcome().ok, 0) << path;
        EXPECT_EQ(d.Outcome().Kind(), "SizeMismatch") << path;
    }
}

TEST_F(HttpDownload, LargeChunkedFileTakesAboutAsLongAsAPlainOne) {
    // Decoding again after every receive would take minutes here (its time
    // grows with the square of the size); one pass takes about as long as
    // the plain transfer.
    const long long big = 128 * kMiB;
    HttpRoute plain;
    // Generated on the fly, so the server does not hold the 128 MiB in the same process.
    plain.generated = big;
    server.Set("/big", plain);
    HttpRoute chunked = plain;
    chunked.chunked = true;
    // 16 KiB chunks cut the file into 8192 pieces, enough for repeated decoding to show.
    chunked.chunkSize = 16384;
    server.Set("/big-chunked", chunked);
    // Computed before the clock starts, so that the test's own hashing is not measured.
    const std::string bigMd5 = Md5OfGenerated(big);
    auto timed = [&](const char* path) {
        DWORD start = GetTickCount();
        char* data = nullptr;
        int n = 0;
        CString error;
        // Calls Download directly, because Fetch would add a copy of the whole file to the
        // measured time.
        EXPECT_EQ(CQuarnHttpFile::Download({server.Url(path)}, bigMd5.c_str(), (int)big, false, data, n, error), 1)
            << path << " " << error.GetString();
        delete[] data;
        return GetTickCount() - start;
    };
    DWORD plainMs = timed("/big");
    DWORD chunkedMs = timed("/big-chunked");
    // Deliberately wide: if the plain file takes 300 ms, the chunked one may take 13 seconds. This
    // catches square growth, not a slow machine.
    EXPECT_LT(chunkedMs, 10 * plainMs + 10000) << "plain " << plainMs << " ms, chunked " << chunkedMs << " ms";
}

TEST_F(HttpDownload, BigFileIsHashedWhole) {
    // Big files are hashed on the thread pool behind the receive.
    const long long big = 6 * kMiB;
    HttpRoute plain;
    plain.generated = big;
    server.Set("/six", plain);
    // The sum of the file without its last byte: a hash that stopped one byte early would match it
    // and wrongly pass.
    std::string wrong = Md5OfGenerated(big - 1);
    for (const auto& c : {std::make_pair(Md5OfGenerated(big), 1), std::make_pair(wrong, 0)}) {
        char* data = nullptr;
        int n = 0;
        CString error;
        EXPECT_EQ(CQuarnHttpFile::Download({server.Url("/six")}, c.first.c_str(), (int)big, false, data, n, error),
                  c.second)
            << error.GetString();
        if (!c.second) EXPECT_EQ(CQuarnException(error).GetErrorKind(), "Md5Mismatch");
        delete[] data;
    }
}

TEST_F(HttpDownload, BigFileEndedInItsBodyFreesNothingStillHashed) {
    // Big files are hashed behind the receive: a transfer ending early must
    // not free the buffer under a hash job still to run or running (each
    // job is held a while, so that one is there when the transfer ends).
    QNTest_SetHttpTimeouts(0, kForever);
    QNTest_SetHttpDeadline(kForever);
    // Holds each hash job for 300 ms, so that some are still open when the transfer breaks off.
    QNTest_SetHashJobDelay(300);
    const long long big = 6 * kMiB;
    const std::string bigMd5 = Md5OfGenerated(big);
    HttpRoute cut;
    cut.generated = big;
    // Five of six MiB go out before the close, so hashing has plenty to do when the end comes.
    cut.cutAfter = (int)(5 * kMiB);
    server.Set("/big-cut", cut);
    HttpRoute longer;
    // 100 bytes too many and no length to warn of them, so the excess shows only when the whole
    // file is already in.
    longer.generated = big + 100;
    longer.noLength = true;
    server.Set("/big-longer", longer);
    // Sends the same 5 MiB but keeps the connection open, so that only the cancel can end it.
    HttpRoute stalls = cut;
    stalls.holdMs = kForever;
    server.Set("/big-stalls", stalls);
    struct Case {
        const char* path;
        const char* kind;
        bool cancel;
    } cases[] = {
        {"/big-cut", "SizeMismatch", false},
        {"/big-longer", "SizeMismatch", false},
        {"/big-stalls", "Cancelled", true},
    };
    // Three rounds, since a buffer freed too early need not show the first time.
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            BackgroundDownload d({server.Url(c.path)}, bigMd5, (int)big);
            if (c.cancel) {
                // The server's count runs on across rounds, so round 0 waits for 1, round 1 for 2
                // and round 2 for 3.
                ASSERT_TRUE(LoopbackHttp::WaitUntil([&] { return server.Answered(c.path); }, round + 1, 30000))
                    << c.path << ": the body was not sent";
                d.CancelWait();
            }
            ASSERT_TRUE(d.Ended(30000)) << c.path << ": the download did not end";
            EXPECT_EQ(d.Outcome().ok, 0) << c.path;
            EXPECT_EQ(d.Outcome().Kind(), c.kind) << c.path;
            EXPECT_TRUE(d.Outcome().data.empty()) << c.path;
            // Read after the download thread has ended, so 0 means the download waited for its
            // jobs before it returned.
            EXPECT_EQ(QNTest_GetHashJobCount(), 0) << c.path << ": a hash job outlived its download";
        }
    }
    // The next big download is whole.
    QNTest_SetHashJobDelay(0);
    HttpRoute plain;
    plain.generated = big;
    server.Set("/big", plain);
    DownloadOutcome out = Fetch({server.Url("/big")}, bigMd5, (int)big);
    EXPECT_EQ(out.ok, 1) << out.error.GetString();
    EXPECT_EQ(out.data.size(), (size_t)big);
}

TEST_F(HttpDownload, BigFileAnswerAwaitedOnEveryPath) {
    // A big body's buffer is made ready while the answer is awaited: the
    // waits keep their limits, their cancel and their redirects, and a
    // refused answer leaves nothing behind.
    QNTest_SetHttpTimeouts(0, 300);
    QNTest_SetHttpDeadline(kForever);
    const long long big = 6 * kMiB;
    const std::string bigMd5 = Md5OfGenerated(big);
    HttpRoute late;
    late.generated = big;
    // Late enough for the buffer work to overlap the wait for the answer.
    late.delayMs = 200;
    server.Set("/big-late", late);
    HttpRoute moved;
    moved.status = 302;
    // A rooted address, so the client has to keep the host and port, and then meets the late
    // answer after the redirect.
    moved.location = "/big-late";
    server.Set("/big-moved", moved);
    HttpRoute silent;
    silent.generated = big;
    silent.delayMs = kForever;
    server.Set("/big-silent", silent);
    // Only the silent server's case has a short silence limit: the late
    // answers must never miss theirs on a busy machine.
    struct Case {
        const char* path;
        const char* kind;  // empty: the whole file
        bool cancel;
        int readMs;
    } cases[] = {
        {"/big-late", "", false, kForever},
        {"/big-moved", "", false, kForever},
        {"/missing", "NotFound", false, kForever},
        {"/big-silent", "ReadTimeout", false, 300},
        {"/big-silent", "Cancelled", true, kForever},
    };
    for (const Case& c : cases) {
        QNTest_SetHttpTimeouts(0, c.readMs);
        // /big-silent is used by two cases, so the cancel case waits for one hit more than before.
        // A fixed count of 1 would be met already by the earlier request.
        const int hitsBefore = server.Hits(c.path);
        BackgroundDownload d({server.Url(c.path)}, bigMd5, (int)big);
        if (c.cancel) {
            ASSERT_TRUE(LoopbackHttp::WaitUntil([&] { return server.Hits(c.path); }, hitsBefore + 1, 30000))
                << c.path << ": the request did not arrive";
            d.CancelWait();
        }
        ASSERT_TRUE(d.Ended(30000)) << c.path << ": the download did not end";
        const DownloadOutcome& out = d.Outcome();
        if (!*c.kind) {
            EXPECT_EQ(out.ok, 1) << c.path << ": " << out.error.GetString();
            EXPECT_EQ(out.data.size(), (size_t)big) << c.path;
            // The size alone would not show a buffer with wrong contents, so the received bytes
            // are hashed again.
            EXPECT_EQ(Md5Of(out.data), bigMd5) << c.path;
        } else {
            EXPECT_EQ(out.ok, 0) << c.path;
            EXPECT_EQ(out.Kind(), c.kind) << c.path;
            EXPECT_TRUE(out.data.empty()) << c.path;
        }
    }
}

TEST_F(HttpDownload, ClaimedSizesAloneTouchBoundedMemoryWhileTheAnswerIsAwaited) {
    // A record may claim any size: pages made ready ahead of the server's
    // answer are bounded for the whole process, whatever the claims, so a
    // server that never answers costs the host no memory for them.
    QNTest_SetHttpTimeouts(0, kForever);
    QNTest_SetHttpDeadline(kForever);
    HttpRoute silent;
    silent.generated = 1;
    silent.delayMs = kForever;
    server.Set("/claims-silent", silent);
    // Three claims of 768 MiB make 2304 MiB together, far above what may be touched, while each
    // alone still fits an int.
    const int claim = (int)(768 * kMiB);
    // The bound is for the pages made ready; the slack covers threads, sockets and other memory
    // the process takes meanwhile. Together they allow 160 MiB.
    const long long bound = 64 * kMiB, slack = 96 * kMiB;
    auto workingSet = [] {
        PROCESS_MEMORY_COUNTERS pmc = {};
        GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
        // The working set counts pages in memory. Address space that is reserved but never touched
        // does not show in it.
        return (long long)pmc.WorkingSetSize;
    };
    const long long before = workingSet();
    long long peak = before;
    {
        // Held by pointer because each running thread keeps the address of its object, which must
        // not move when the vector grows.
        std::vector<std::unique_ptr<BackgroundDownload>> downloads;
        for (int i = 0; i < 3; ++i)
            downloads.emplace_back(new BackgroundDownload({server.Url("/claims-silent")},
                                                          "00000000000000000000000000000000", claim));
        ASSERT_TRUE(LoopbackHttp::WaitUntil([&] { return server.Hits("/claims-silent"); }, 3, 30000))
            << "the requests did not arrive";
        // Each request waits now: watch its memory for a while.
        for (DWORD end = GetTickCount() + 1500; (LONG)(end - GetTickCount()) > 0 && peak - before <= bound + slack;)
        {
            peak = std::max(peak, workingSet());
            Sleep(10);
        }
        // All are cancelled before any is waited for, so none keeps its thread busy while another
        // is being joined.
        for (auto& d : downloads) d->CancelWait();
        for (auto& d : downloads) {
            ASSERT_TRUE(d->Ended(30000)) << "a download did not end";
            EXPECT_EQ(d->Outcome().Kind(), "Cancelled");
        }
    }
    EXPECT_LE(peak - before, bound + slack) << "MiB touched for claims the server never answered: "
                                            << (peak - before) / kMiB;
}

TEST_F(HttpDownload, CancelEndsTheDownloadInEveryStep) {
    // Limits far beyond the test: only the cancel can end these.
    QNTest_SetHttpTimeouts(kForever, kForever);
    QNTest_SetHttpDeadline(kForever);
    StalledPort stalled;
    // Without a connect that hangs, the first step would end in some other way and prove nothing
    // about the cancel.
    ASSERT_TRUE(stalled.Ready()) << "no connect stays pending";
    HttpRoute headersLate;
    headersLate.delayMs = kForever;
    server.Set("/headers-late", headersLate);
    HttpRoute bodyStalls;
    bodyStalls.body = kBody;
    // 100 bytes of the body arrive and then nothing, which leaves the client waiting in the middle
    // of the file.
    bodyStalls.cutAfter = 100;
    bodyStalls.holdMs = kForever;
    server.Set("/body-stalls", bodyStalls);

    struct Step {
        const char* name;
        std::string url;
        // Tells when the download has got as far as this step. The server cannot see a pending
        // connect, so that step counts as reached at once.
        std::function<bool()> reached;
    } steps[] = {
        {"connect", stalled.Url("/x"), [] { return true; }},
        {"headers", server.Url("/headers-late"), [&] { return server.Hits("/headers-late") > 0; }},
        {"body", server.Url("/body-stalls"), [&] { return server.Answered("/body-stalls") > 0; }},
    };
    for (Step& step : steps) {
        // The second address would succeed, so a cancel that merely moved on to it would show as
        // ok and as a hit.
        BackgroundDownload d({step.url, server.Url("/good")}, md5, size);
        ASSERT_TRUE(LoopbackHttp::WaitUntil([&] { return step.reached() ? 1 : 0; }, 1, 30000))
            << step.name << ": the download did not get there";
        d.CancelWait();
        ASSERT_TRUE(d.Ended(20000)) << step.name << ": the cancel did not end the download";
        EXPECT_EQ(d.Outcome().ok, 0) << step.name;
        EXPECT_EQ(d.Outcome().Kind(), "Cancelled") << step.name;
    }
    // A cancel ends the download as a whole: the next address is not tried.
    EXPECT_EQ(server.Hits("/good"), 0);
}

TEST_F(HttpDownload, CancelledWaitLeavesOtherThreadsAlone) {
    QNTest_SetHttpTimeouts(0, kForever);
    HttpRoute headersLate;
    headersLate.delayMs = kForever;
    server.Set("/headers-late", headersLate);
    BackgroundDownload stuck({server.Url("/headers-late")}, md5, size);
    ASSERT_TRUE(LoopbackHttp::WaitUntil([&] { return server.Hits("/headers-late"); }, 1, 30000));
    stuck.CancelWait();
    ASSERT_TRUE(stuck.Ended(20000));
    // Begins after the cancel on a thread of its own; a cancel kept for the whole process would
    // end this download too.
    BackgroundDownload next({server.Url("/good")}, md5, size);
    ASSERT_TRUE(next.Ended(30000));
    EXPECT_EQ(next.Outcome().ok, 1) << next.Outcome().error.GetString();
}

TEST_F(HttpDownload, RedirectsAreFollowed) {
    auto redirect = [&](const std::string& from, const std::string& to, int status = 302) {
        HttpRoute r;
        r.status = status;
        r.location = to;
        server.Set(from, r);
    };
    server.Set("/files/sub/file.bin", [] {
        HttpRoute r;
        r.body = kBody;
        return r;
    }());
    redirect("/absolute", server.Url("/files/sub/file.bin"), 301);
    redirect("/files/rooted", "/files/sub/file.bin", 307);
    // Relative to the folder of the asking path: from /files/sub/sibling, "file.bin" means
    // /files/sub/file.bin.
    redirect("/files/sub/sibling", "file.bin", 303);
    // From /files/x/ the ".." leads to /files/, which gives /files/sub/file.bin again.
    redirect("/files/x/up", "../sub/file.bin");
    // /hop1 goes to /hop2, then /absolute, then the file: three redirects, the most that are
    // followed.
    redirect("/hop1", "/hop2");
    redirect("/hop2", "/absolute");
    for (const char* path : {"/absolute", "/files/rooted", "/files/sub/sibling", "/files/x/up", "/hop1"}) {
        DownloadOutcome r = Fetch({server.Url(path)}, md5, size);
        EXPECT_EQ(r.ok, 1) << path << " " << r.error.GetString();
        EXPECT_EQ(r.data, kBody) << path;
    }

    redirect("/loop", "/loop");
    redirect("/to-ftp", "ftp://127.0.0.1/file.bin");
    redirect("/to-nowhere", "");
    DownloadOutcome loop = Fetch({server.Url("/loop")}, md5, size);
    EXPECT_EQ(loop.Kind(), "TooManyRedirects");
    // The first request and three followed redirects. The fourth answer is a redirect as well, and
    // there the client gives up.
    EXPECT_EQ(server.Hits("/loop"), 4);
    EXPECT_EQ(Fetch({server.Url("/to-ftp")}, md5, size).Kind(), "BadAddress");
    EXPECT_EQ(CodeOf(Fetch({server.Url("/to-nowhere")}, md5, size).error), QN_ERR_REQUEST);
}

TEST_F(HttpDownload, OtherSchemesAreRefusedWithoutAConnection) {
    const std::string port = std::to_string(server.Port());
    // Other schemes, no scheme, a user name before the host, a line break that would slip in a
    // header line, and a port above 65535. Most point at the running server, so a connection made
    // by mistake would be counted.
    const std::string refused[] = {
        "ftp://127.0.0.1:" + port + "/good",
        "file:///c:/windows/win.ini",
        "127.0.0.1:" + port + "/good",
        "http://user@127.0.0.1:" + port + "/good",
        "https://user@127.0.0.1:" + port + "/good",
        "http://127.0.0.1:" + port + "\r\nX: y/good",
        "http://127.0.0.1:99999/good",
        "",
    };
    for (const std::string& url : refused) {
        DownloadOutcome r = Fetch({url}, md5, size);
        EXPECT_EQ(r.ok, 0) << url;
        EXPECT_EQ(CodeOf(r.error), QN_ERR_ADDRESS) << url;
    }
    // The refusal has to come from the address itself, before any request is sent.
    EXPECT_EQ(server.TotalHits(), 0);
}

TEST_F(HttpDownload, HttpsIsSpokenAndFailsAgainstAPlainServer) {
    // The plain server never answers the secure handshake.
    QNTest_SetHttpTimeouts(0, 300);
    // The server waits for the blank line of a plain request and says nothing to the handshake, so
    // the 300 ms silence limit ends the attempt.
    DownloadOutcome r = Fetch({"https://127.0.0.1:" + std::to_string(server.Port()) + "/good"}, md5, size);
    EXPECT_EQ(r.ok, 0);
    // Any error but a bad address will do: it shows that https was accepted as a scheme and the
    // connection tried.
    EXPECT_NE(CodeOf(r.error), QN_ERR_ADDRESS) << r.error.GetString();
    EXPECT_FALSE(CQuarnException(r.error).IsUnknownException()) << r.error.GetString();
}

TEST_F(HttpDownload, EmptyMd5IsNoMatch) {
    EXPECT_EQ(Fetch({server.Url("/good")}, "", size).ok, 0);
}
