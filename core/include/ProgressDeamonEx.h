// Background task runner: every server request and every download runs on a
// worker thread while the calling thread waits in the network library's
// progress window, from which the user may cancel.
//
// Ownership where the threads meet: each attempt owns one parameter block
// (its CProgressDeamon, its copy of the argument and its working result).
// The waiter deletes the block after the worker ended; after a cancel the
// worker deletes it. The caller's result is written by the worker only while
// the caller still waits (the progress wait's hand-over decides that).
#pragma once
#include <afx.h>
#include <windows.h>
#include <atomic>
#include <memory>
#include <utility>
#include "AttemptConnections.h"
#include "CompRecords.h"
#include "ModuleReentry.h"
#include "ProgressDeamon.h"

// Argument of the guide's search run: a command kind and a copy of the request.
struct SEARCH_COMP_ARG {
    int cmdType = 0;
    COMP_QUERY_PARAM* arg = nullptr;

    SEARCH_COMP_ARG() {}
    SEARCH_COMP_ARG(int type, const COMP_QUERY_PARAM* query)
        : cmdType(type), arg(query ? new COMP_QUERY_PARAM(*query) : nullptr) {}
    SEARCH_COMP_ARG(const SEARCH_COMP_ARG& o)
        : cmdType(o.cmdType), arg(o.arg ? new COMP_QUERY_PARAM(*o.arg) : nullptr) {}
    SEARCH_COMP_ARG& operator=(const SEARCH_COMP_ARG& o) {
        if (this != &o) {
            COMP_QUERY_PARAM* copy = o.arg ? new COMP_QUERY_PARAM(*o.arg) : nullptr;
            delete arg;
            arg = copy;
            cmdType = o.cmdType;
        }
        return *this;
    }
    ~SEARCH_COMP_ARG() { delete arg; }
};

// Runs one command of the command factory on this thread; on success copies
// the search result into `res` (when given). 1 success, 0 failure with the
// response's error text in `errorText`.
int ExecSoapCommand(int cmdType, void* arg, const CString& tag, SEARCH_COMP_RES* res,
                    CString* errorText);

// Frees what a worker's result holds when nobody takes it over (a cancelled
// or failed attempt). Results that own nothing need no specialisation.
template <class RES>
struct DeamonResultTraits {
    static void Discard(RES&) {}
};

namespace deamon_detail {
// Counts live parameter blocks, so a test can see that a worker whose waiter
// went away still freed everything.
class CBlockCounter {
public:
    static int Live();
protected:
    CBlockCounter();
    CBlockCounter(const CBlockCounter&);
    ~CBlockCounter();
};

// Decides what a failed attempt means: 0 run another attempt, -1 the run
// fails (after showing the session message where that applies).
int DecideAfterFailure(const CString& errorText, int handleErrors, int exceptionFlag,
                       int retryOn1007, int handleUnknown, int& count1002);

// The error text of an attempt whose worker threw (call inside a catch
// block); writes one log line.
CString DescribeWorkerException();

// Starts an attempt's thread; the thread holds a reference on the module until
// it returns. Logs the start; null when the thread could not be created.
HANDLE StartAttemptThread(LPTHREAD_START_ROUTINE proc, void* param, const CString& name);
}  // namespace deamon_detail

inline int GetLiveDeamonBlocks() { return deamon_detail::CBlockCounter::Live(); }

template <class ARG, class RES>
class CProgressDeamonEx {
public:
    typedef int (*DeamonFunc)(ARG* arg, RES* res, CString* errorText);

    HANDLE hThread = nullptr;
    int handleErrors = 1;
    int exceptionFlag = 0;
    int retryOn1007 = 1;
    int waitArg1 = 1000;
    int waitArg2 = -1;
    int handleUnknown = 1;
    CString lastError;
    int cancelled = 0;
    int enableCancel = 1;

    CProgressDeamonEx() {}
    CProgressDeamonEx(const CProgressDeamonEx&) = delete;
    CProgressDeamonEx& operator=(const CProgressDeamonEx&) = delete;
    ~CProgressDeamonEx() {
        if (hThread) CloseHandle(hThread);
    }

    // 1: the worker succeeded and `res` was filled; 0: failure or cancel.
    int ExecAsDeamon(DeamonFunc func, const ARG* arg, RES* res, const CString& threadName,
                     const CString& waitText, int wait1, int wait2, int retry1007) {
        retryOn1007 = retry1007;
        return Run(func, arg, res, true, threadName, waitText, wait1, wait2, true);
    }

    // The guide's search (SEARCH_COMP_ARG / SEARCH_COMP_RES only).
    int ExecSoapAsDeamon(const CString& waitText, int cmdType, const COMP_QUERY_PARAM* query,
                         SEARCH_COMP_RES* res);

    // One attempt's parameter block.
    struct DeamonParam : deamon_detail::CBlockCounter {
        CProgressDeamon* deamon = nullptr;
        CString errorText;
        DeamonFunc func = nullptr;
        int result = 1;
        RES* res = nullptr;
        ARG* arg = nullptr;
        RES local;                 // the worker's result, set up on the caller's thread
        bool handedOver = false;   // local now belongs to the caller
        // Shared with the waiter, which shuts them down when it gives up.
        std::shared_ptr<CAttemptConnections> connections = std::make_shared<CAttemptConnections>();
        DeamonParam() {}
        DeamonParam(const DeamonParam&) = delete;
        virtual ~DeamonParam() {
            if (!handedOver) DeamonResultTraits<RES>::Discard(local);
            delete arg;
            delete deamon;
        }
    };

private:
    int Run(DeamonFunc func, const ARG* arg, RES* res, bool startFromCaller,
            const CString& threadName, const CString& waitText, int wait1, int wait2,
            bool setCancel) {
        // The progress wait and the error presentation pump messages.
        CNestedWait nested;
        int count1002 = 0;
        for (;;) {
            // Ours until its thread has started: a setup step that throws
            // frees it.
            std::unique_ptr<DeamonParam> owned(new DeamonParam);
            DeamonParam* block = owned.get();
            block->deamon = new CProgressDeamon;
            block->func = func;
            block->res = res;
            block->arg = arg ? new ARG(*arg) : nullptr;
            // Read the caller's record here, while the caller is certainly alive.
            if (res && startFromCaller) block->local = *res;
            if (setCancel) block->deamon->EnableCancelDeamon(enableCancel);

            HANDLE h = deamon_detail::StartAttemptThread(&ThreadProc, block, threadName);
            if (!h) {
                // Nothing will ever end the wait or fill the result.
                lastError.Format("Create '%s' thread failed!", (const char*)threadName);
                return 0;
            }
            owned.release();
            if (hThread) CloseHandle(hThread);
            hThread = h;
            cancelled = 0;
            std::shared_ptr<CAttemptConnections> connections = block->connections;
            if (!block->deamon->Waiting(hThread, waitText, wait1, wait2)) {
                cancelled = 1;  // the worker frees the block
                // Nobody waits for this attempt any more: a request blocked on
                // a silent server returns, and the thread ends.
                connections->Abandon();
                return 0;
            }
            int r = HandleDeamonResult(block, count1002);
            if (r == 1) return 1;
            if (r == -1) return 0;
        }
    }

    int HandleDeamonResult(DeamonParam* block, int& count1002) {
        int result = block->result;
        lastError = block->errorText;
        delete block;
        if (result) return 1;
        return deamon_detail::DecideAfterFailure(lastError, handleErrors, exceptionFlag,
                                                 retryOn1007, handleUnknown, count1002);
    }

    static DWORD WINAPI ThreadProc(LPVOID p) {
        DeamonParam* block = static_cast<DeamonParam*>(p);
        // A worker that throws made a failed attempt: the hand-over below
        // must still run, or the waiter takes the thread's end for success
        // and a cancelled attempt's block is never freed.
        try {
            CAttemptConnections::Scope scope(block->connections.get());
            block->result = block->func(block->arg, &block->local, &block->errorText);
        } catch (...) {
            block->result = 0;
            block->errorText = deamon_detail::DescribeWorkerException();
        }
        delete block->arg;
        block->arg = nullptr;
        if (!block->deamon->DeamonExit(false)) {
            block->deamon->Wait4FreeDeamonEvent();
            delete block;  // discards the result nobody waits for
            return 0;
        }
        if (block->result && block->res) {
            *block->res = std::move(block->local);
            block->handedOver = true;
        }
        return 1;
    }
};

template <>
int CProgressDeamonEx<SEARCH_COMP_ARG, SEARCH_COMP_RES>::ExecSoapAsDeamon(
    const CString& waitText, int cmdType, const COMP_QUERY_PARAM* query, SEARCH_COMP_RES* res);
