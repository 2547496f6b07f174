// Mutated recordings of the sample service's answers, served on loopback
// through the whole command path (factory, command runner, proxy, transport
// steps, converters). Every verdict is judged against the recorded records:
// an answer changed only in form gives the same records, an answer that is
// not well-formed fails, anything else neither crashes, hangs nor runs away
// with memory.
//
// NIMBREL_FUZZ_CASES (default 3000) and NIMBREL_FUZZ_SEED pick the run;
// NIMBREL_FUZZ_CASE=n runs case n alone and saves its answer beside the log.
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "CompRecords.h"
#include "QuarnNetTest.h"
#include "SampleServiceControl.h"
#include "SoapCmdFactory.h"
#include "SoapCommand.h"
#include "mutate.h"
#include "test_util.h"
#include "xml_check.h"

namespace {

// Set during static initialisation, so the folder is in place before main starts and before any
// test runs.
const std::string kLogFolder = testutil::UsePrivateLogFolder();

// Reads a decimal number from the environment. The API returns 0 for an unset variable and the
// needed size when the value is too long, so unset, empty or longer than 31 characters gives the
// fallback. Text that doesn't start with a number gives 0, not the fallback.
size_t EnvNumber(const char* name, size_t fallback) {
    char buf[32];
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    return n && n < sizeof buf ? (size_t)_strtoui64(buf, nullptr, 10) : fallback;
}

// Answers every connection on 127.0.0.1 with the bytes it holds; while
// relaying it forwards the request to another port instead and keeps the
// answer that came back.
class FuzzPeer {
public:
    FuzzPeer() {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, (sockaddr*)&addr, sizeof addr);
        listen(m_listen, 8);
        int len = sizeof addr;
        // The address was bound with port 0, which lets the system pick a free port; reading the
        // socket's name back is how the real number becomes known.
        getsockname(m_listen, (sockaddr*)&addr, &len);
        m_port = ntohs(addr.sin_port);
        // Started last, because Serve() uses the listening socket and the members guarded by the
        // mutex from its first connection on.
        m_thread = std::thread([this] { Serve(); });
    }
    // Closing the listening socket makes the blocked accept() fail, which is the exit of Serve().
    // Joining first would wait forever.
    ~FuzzPeer() {
        closesocket(m_listen);
        m_thread.join();
    }
    int Port() const { return m_port; }
    // Counts for requests whose answer has not yet been copied by Serve(); one already being sent
    // keeps the old bytes.
    void Answer(std::string bytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = std::move(bytes);
    }
    // Port 0 turns relaying off, and the peer serves the stored answer again.
    void RelayTo(int port) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_relayPort = port;
    }
    std::string Relayed() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_relayed;
    }

private:
    // Handles one connection at a time and one request per connection, until the listening socket
    // is closed.
    void Serve() {
        for (;;) {
            SOCKET c = accept(m_listen, nullptr, nullptr);
            if (c == INVALID_SOCKET) return;
            std::string request = ReadRequest(c);
            std::string answer;
            int relay;
            {
                // Copies the state and releases the lock before any network traffic, so Answer()
                // and RelayTo() don't wait for a slow client.
                std::lock_guard<std::mutex> lock(m_mutex);
                answer = m_answer;
                relay = m_relayPort;
            }
            if (relay) {
                sampleservice::HttpExchange(relay, request, answer);
                // Stored before the first byte goes out, so once the client's call has its answer,
                // Relayed() already returns this exchange.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_relayed = answer;
            }
            for (size_t off = 0; off < answer.size();) {
                // The 1 MiB cap keeps the length within an int. send() may take fewer bytes than
                // offered, so the offset moves by what it took; an error, such as a client that
                // hung up early, drops the rest.
                int s = send(c, answer.data() + off, (int)std::min<size_t>(answer.size() - off, 1 << 20), 0);
                if (s <= 0) break;
                off += (size_t)s;
            }
            // Ends the stream towards the client, so an answer that declares more bytes than it
            // holds runs into its end instead of leaving the client waiting.
            shutdown(c, SD_SEND);
            closesocket(c);
        }
    }
    // Reads until the headers and the announced body are complete, or returns what has arrived
    // when the connection ends. With the blank line found at 200 and a Content-Length of 50 it
    // needs 200 + 4 + 50 = 254 bytes; without that header the body counts as empty.
    static std::string ReadRequest(SOCKET c) {
        std::string got;
        char buf[8192];
        for (;;) {
            size_t head = got.find("\r\n\r\n");
            if (head != std::string::npos) {
                size_t len = 0, at = got.find("Content-Length:");
                // The position must lie before the blank line, or the same words inside a body
                // would be read as a header.
                if (at != std::string::npos && at < head) len = (size_t)atoi(got.c_str() + at + 15);
                if (got.size() >= head + 4 + len) return got;
            }
            int r = recv(c, buf, sizeof buf, 0);
            if (r <= 0) return got;
            got.append(buf, (size_t)r);
        }
    }

    SOCKET m_listen = INVALID_SOCKET;
    int m_port = 0;
    std::mutex m_mutex;
    std::string m_answer, m_relayed;
    int m_relayPort = 0;
    std::thread m_thread;
};

void Field(std::ostringstream& o, const char* name, const std::string& v) { o << name << '=' << v << '\n'; }

// The addresses are appended in list order, so a missing, added or reordered one changes the text
// and shows up in the comparison.
void FileInfo(std::ostringstream& o, const char* name, const CompFileInfo& f) {
    o << name << ": " << f.alias << '|' << f.md5 << '|' << f.size;
    for (const std::string& u : f.downloadURLList) o << '|' << u;
    o << '\n';
}

// Every field of the result, in order, as one text.
std::string Canon(int kind, void* result) {
    std::ostringstream o;
    if (kind == CMD_RBR_QUERY_BIG_TYPE || kind == CMD_MEP_QUERY_BIG_TYPE) {
        // Takes ownership: the result is deleted on return and the caller must not touch it again.
        // The cast is unchecked, so kind has to be the one the result was made for.
        std::unique_ptr<std::vector<CorpInfo>> corps(static_cast<std::vector<CorpInfo>*>(result));
        for (const CorpInfo& c : *corps) {
            o << "corp " << c.enterpriseId << ' ' << c.enterpriseName << '\n';
            for (const BigTypeInfo& b : c.bigTypes) {
                o << " big " << b.typeName << '|' << b.typeCoding << '\n';
                for (const SmallTypeInfo& s : b.smallTypes) o << "  small " << s.amount << '|' << s.typeName << '|' << s.typeCoding << '\n';
            }
        }
        return o.str();
    }
    std::unique_ptr<SEARCH_COMP_RES> page(static_cast<SEARCH_COMP_RES*>(result));
    o << "total " << page->total << '\n';
    for (const CompInfo& c : page->compList) {
        Field(o, "enterprise", c.enterpriseName);
        Field(o, "big", c.bigTypeName);
        Field(o, "small", c.smallTypeName);
        Field(o, "title", c.title);
        Field(o, "coding", c.componentCoding);
        Field(o, "author", c.author);
        Field(o, "company", c.company);
        Field(o, "model", c.productModel);
        Field(o, "version", c.version);
        o << "fileId " << c.componentFileId << '\n';
        FileInfo(o, "file", c.componentFileInfo);
        FileInfo(o, "picture", c.componentPictureInfo);
        FileInfo(o, "summary", c.componentSummaryInfo);
        Field(o, "key", c.compKey);
    }
    return o.str();
}

// The defaults describe a failure without a text, which is what RunKind() returns when there is no
// response at all.
struct Outcome {
    bool ok = false;
    std::string records;  // Canon() of the result
    std::string error;    // the response's error text
};

// Runs one command synchronously and reduces its response to text that can be compared. The
// argument points to locals of this function, so the command has to finish before it returns.
Outcome RunKind(int kind) {
    COMP_QUERY_PARAM query;
    query.page = 1;
    query.pageSize = 20;
    CString major("给排水");
    void* arg = kind == CMD_RBR_QUERY_BIG_TYPE ? nullptr : kind == CMD_MEP_QUERY_BIG_TYPE ? (void*)&major : (void*)&query;
    CUserAction action(CSoapCmdFactory::GetInstance()->CreateCmd(kind, arg));
    std::unique_ptr<ACTION_RESPONSE> r(action.SyncAction());
    Outcome out;
    if (!r) return out;
    // Success without a result object counts as a failure, since there are no records to compare.
    if (r->success && r->result) {
        out.ok = true;
        out.records = Canon(kind, r->result);
    } else {
        out.error = r->errorText.GetString();
        if (r->result) Canon(kind, r->result);  // frees it
    }
    return out;
}

SIZE_T PrivateBytes() {
    // Zeroed first, so a failed query yields 0 rather than stack garbage.
    PROCESS_MEMORY_COUNTERS_EX pmc = {};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), (PROCESS_MEMORY_COUNTERS*)&pmc, sizeof pmc);
    // Wine leaves PrivateUsage at 0; the commit charge is what it fills in.
    return pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage;
}

// What the watchdog and the crash filter report.
std::atomic<long long> g_caseStart{0};
std::atomic<size_t> g_case{0};
// A string can't be read while it is being assigned, so this one is guarded by the mutex below,
// unlike the two atomics.
std::string g_caseOp;
std::mutex g_caseOpMutex;

// Names the running case, flushes, and returns the value that lets the process end.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* e) {
    std::lock_guard<std::mutex> lock(g_caseOpMutex);
    fprintf(stderr, "CRASH (exception 0x%08lx) in fuzz case %zu (%s)\n", e->ExceptionRecord->ExceptionCode,
            g_case.load(), g_caseOp.c_str());
    fflush(stderr);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Counts for one mutation. Each case is either accepted or refused, so those two add up to cases;
// wrong overlaps both. For a pair the mutant is counted, not its twin.
struct Verdicts {
    size_t cases = 0, accepted = 0, refused = 0, wrong = 0;
};

const char* ExpectName(fuzz::Expect e) {
    switch (e) {
    case fuzz::Expect::Same: return "same records";
    case fuzz::Expect::SameOrFail: return "same records or refused";
    case fuzz::Expect::Fail: return "refused";
    case fuzz::Expect::Pair: return "same as its twin";
    default: return "anything";
    }
}

// The body of a framed answer when it was framed plainly by its length.
std::string PlainBody(const std::string& http) {
    // An empty string means "no judgement possible": not a 200, chunked, compressed, or a length
    // that doesn't match. The caller then keeps the mutation's own expectation.
    size_t head = http.find("\r\n\r\n");
    if (head == std::string::npos || http.compare(0, 12, "HTTP/1.1 200") != 0) return std::string();
    std::string h = http.substr(0, head);
    if (h.find("Content-Length: ") == std::string::npos || h.find("Transfer-Encoding") != std::string::npos ||
        h.find("Content-Encoding") != std::string::npos)
        return std::string();
    size_t len = (size_t)_strtoui64(h.c_str() + h.find("Content-Length: ") + 16, nullptr, 10);
    // With the blank line at 100 in an answer of 354 bytes, the declared length must be 354 - 100
    // - 4 = 250.
    return len == http.size() - head - 4 ? http.substr(head + 4) : std::string();
}

}  // namespace

// Runs in phases: record a baseline per operation, start the watchdog and the memory sampler, run
// the cases, stop both threads, print the table, and only then judge. Verdicts are collected
// rather than asserted in the loop, so one wrong case doesn't hide the others.
TEST(AnswerFuzz, MutatedAnswersGetTheirVerdicts) {
    const size_t cases = EnvNumber("NIMBREL_FUZZ_CASES", 3000);
    const size_t seed = EnvNumber("NIMBREL_FUZZ_SEED", 20261230);
    // The largest size_t stands for "no single case chosen".
    const size_t only = EnvNumber("NIMBREL_FUZZ_CASE", (size_t)-1);
    const int kinds[] = {CMD_RBR_QUERY_BIG_TYPE, CMD_RBR_SEARCH, CMD_RBR_ADV_SEARCH,
                         CMD_MEP_QUERY_BIG_TYPE, CMD_MEP_SEARCH, CMD_MEP_ADV_SEARCH};

    FuzzPeer peer;
    std::string base = "http://127.0.0.1:" + std::to_string(peer.Port()) + "/vornapp/";
    // Points the service address at the peer, so recording and replay go through the same client
    // path.
    QNTest_SetSetting("ServiceBase", base.c_str());

    // Record one typical answer of each operation from the sample service.
    std::map<int, std::unique_ptr<fuzz::Answer>> answers;
    std::map<int, std::string> baseline;
    {
        sampleservice::SampleService service;
        std::string error;
        ASSERT_TRUE(service.Start(&error)) << error;
        peer.RelayTo(service.Port());
        for (int kind : kinds) {
            Outcome o = RunKind(kind);
            ASSERT_TRUE(o.ok) << "recording kind " << kind << ": " << o.error;
            std::string http = peer.Relayed();
            size_t head = http.find("\r\n\r\n");
            ASSERT_NE(head, std::string::npos);
            std::string xml = http.substr(head + 4);
            ASSERT_TRUE(fuzz::IsWellFormed(xml)) << "the recording of kind " << kind << " is not well-formed";
            answers[kind].reset(new fuzz::Answer(xml));
            ASSERT_FALSE(answers[kind]->StructGaps().empty() || answers[kind]->TextLeaves().empty()) << kind;
            // The recording served back as it stands reads the same.
            peer.RelayTo(0);
            peer.Answer(fuzz::FrameLength(xml));
            Outcome again = RunKind(kind);
            ASSERT_TRUE(again.ok) << again.error;
            // Without this check, a difference caused by reframing the recording would later be
            // blamed on a mutation.
            ASSERT_EQ(again.records, o.records) << "kind " << kind;
            baseline[kind] = o.records;
            peer.RelayTo(service.Port());
        }
        // Relaying must be off before the sample service goes out of scope at the end of this
        // block.
        peer.RelayTo(0);
    }

    SetUnhandledExceptionFilter(ReportCrash);
    // No early return from here to the joins: destroying a thread that is still joinable
    // terminates the process.
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        while (!done) {
            Sleep(200);
            // Read once into a local, because the main thread resets it to 0 between cases. A
            // second read could see that 0 and take the whole uptime for the case's duration.
            long long start = g_caseStart;
            if (start && (long long)GetTickCount64() - start > 60000) {
                std::lock_guard<std::mutex> lock(g_caseOpMutex);
                fprintf(stderr, "HANG: fuzz case %zu (%s) has run for a minute\n", g_case.load(), g_caseOp.c_str());
                fflush(stderr);
                TerminateProcess(GetCurrentProcess(), 3);
            }
        }
    });
    // Samples the process's private bytes while the cases run.
    std::atomic<SIZE_T> peak{0};
    const SIZE_T before = PrivateBytes();
    std::thread sampler([&] {
        while (!done) {
            SIZE_T now = PrivateBytes();
            // This thread is the sole writer of peak, so a separate read and store is enough.
            if (now > peak) peak = now;
            Sleep(2);
        }
    });

    std::map<std::string, Verdicts> table;
    std::vector<std::string> wrongCases;
    std::map<std::string, size_t> refusalTexts;
    for (size_t i = 0; i < cases; ++i) {
        // Cases are skipped, not renumbered, so the chosen number must be below the case count for
        // anything to run.
        if (only != (size_t)-1 && i != only) continue;
        // Each case has its own generator, seeded from the run's seed and its number, so it can be
        // repeated without the cases before it. Seed 1 and case 5 give 1000008 and the last of the
        // six kinds.
        std::mt19937 rng((unsigned)(seed * 1000003u + i));
        int kind = kinds[i % 6];
        fuzz::Mutant m = fuzz::Mutate(*answers[kind], rng);
        // An answer whose document is not well-formed must fail, whatever
        // the mutation meant to do.
        std::string body = PlainBody(m.http);
        // Overrides the mutation's expectation, even Any. Pairs are exempt and judged by their
        // twin.
        if (!body.empty() && m.expect != fuzz::Expect::Pair && !fuzz::IsWellFormed(body)) m.expect = fuzz::Expect::Fail;
        // Written before the case runs, so the file is there even if the case crashes the process.
        if (only != (size_t)-1) testutil::WriteFile(kLogFolder + "fuzz-case.http", m.http);
        {
            std::lock_guard<std::mutex> lock(g_caseOpMutex);
            g_caseOp = m.op;
        }
        g_case = i;
        // Set after the name and number, so a watchdog that sees a running clock reports the right
        // case.
        g_caseStart = (long long)GetTickCount64();
        peer.Answer(m.http);
        Outcome got = RunKind(kind);
        bool right = true;
        std::string why;
        switch (m.expect) {
        case fuzz::Expect::Same:
            right = got.ok && got.records == baseline[kind];
            break;
        case fuzz::Expect::SameOrFail:
            right = !got.ok || got.records == baseline[kind];
            break;
        case fuzz::Expect::Fail:
            right = !got.ok;
            break;
        case fuzz::Expect::Pair: {
            peer.Answer(m.twinHttp);
            Outcome twin = RunKind(kind);
            // Both answers must succeed; two equal refusals don't count as a match.
            right = got.ok && twin.ok && got.records == twin.records;
            if (!right) why = " twin: " + std::string(twin.ok ? "ok" : twin.error);
            break;
        }
        case fuzz::Expect::Any:
            break;
        }
        g_caseStart = 0;
        Verdicts& v = table[m.op];
        ++v.cases;
        ++(got.ok ? v.accepted : v.refused);
        // Groups refusals by the text before "&&": "E1&&text" counts as "E1". Without the
        // separator the whole text is the key.
        if (!got.ok) ++refusalTexts[got.error.substr(0, got.error.find("&&"))];
        if (!right) {
            ++v.wrong;
            // Caps the printed details at 40; the counter above goes on.
            if (wrongCases.size() < 40)
                wrongCases.push_back("case " + std::to_string(i) + " kind " + std::to_string(kind) + " (" + m.op +
                                     "): expected " + ExpectName(m.expect) + ", got " +
                                     (got.ok ? std::string("success") : "failure " + got.error) + why);
        }
    }
    done = true;
    watchdog.join();
    sampler.join();

    size_t total = 0, wrong = 0;
    printf("\n%-34s %8s %9s %8s %6s\n", "mutation", "cases", "accepted", "refused", "wrong");
    // A mutation's name must be in this list, since the totals, and with them the final check, are
    // summed from the rows printed here.
    for (const std::string& name : fuzz::OpNames()) {
        if (!table.count(name)) continue;
        const Verdicts& v = table[name];
        printf("%-34s %8zu %9zu %8zu %6zu\n", name.c_str(), v.cases, v.accepted, v.refused, v.wrong);
        total += v.cases;
        wrong += v.wrong;
    }
    printf("%-34s %8zu %9s %8s %6zu\n", "all", total, "", "", wrong);
    // The sizes are unsigned, so the difference is taken only when the peak lies above the start.
    printf("crashes 0, hangs 0 (the run ended); peak memory %.1f MiB above the start (%.1f MiB at the start)\n",
           (double)(peak > before ? peak - before : 0) / (1 << 20), (double)before / (1 << 20));
    printf("refusal codes:");
    for (const auto& r : refusalTexts) printf(" %s x%zu;", r.first.c_str(), r.second);
    printf("\n");
    for (const std::string& w : wrongCases) printf("WRONG %s\n", w.c_str());

    EXPECT_EQ(wrong, 0u) << "see the WRONG lines above";
    // The answer limit (64 MiB) plus what conversion may build from it.
    EXPECT_LT(peak > before ? peak - before : 0, (SIZE_T)(640u << 20)) << "memory ran away";
    QNTest_SetSetting("ServiceBase", nullptr);
}
