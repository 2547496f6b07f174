// The module's own transport steps on the gSOAP runtime: chunked TCP
// sends, buffered receives, "http=" host lookup, a logging TCP connect, the
// connect step and the begin-receive step used by the proxy.
#pragma once
#include <winsock2.h>
#include <stddef.h>

#include "SoapCommand.h"

struct soap;

// The socket calls the hooks make. Tests swap single entries to force each
// failure; SoapResetSocketCalls puts the system's calls back.
struct SoapSocketCalls {
    int (WSAAPI* startup)(WORD, LPWSADATA);
    SOCKET (WSAAPI* socket)(int, int, int);
    int (WSAAPI* setsockopt)(SOCKET, int, int, const char*, int);
    int (WSAAPI* getsockopt)(SOCKET, int, int, char*, int*);
    int (WSAAPI* ioctlsocket)(SOCKET, long, u_long*);
    int (WSAAPI* connect)(SOCKET, const sockaddr*, int);
    int (WSAAPI* send)(SOCKET, const char*, int, int);
    int (WSAAPI* recv)(SOCKET, char*, int, int);
    int (WSAAPI* select)(int, fd_set*, fd_set*, fd_set*, PTIMEVAL);
    hostent* (WSAAPI* gethostbyname)(const char*);
    int (WSAAPI* lastError)();
    // Temporary receive buffer; null makes the receive fall back to the
    // caller's buffer.
    void* (*allocBuffer)(size_t);
    void (*freeBuffer)(void*);
};
SoapSocketCalls& SoapSockets();
void SoapResetSocketCalls();

// Where the hooks' log lines go: CLog4C level 3 unless a test captures them.
typedef void (*SoapLogSink)(const char* line);
void SetSoapLogSink(SoapLogSink sink);  // null restores CLog4C
void SoapLog(const char* format, ...);

// Callbacks set on every context (fsend, frecv, fresolve, fopen).
int SoapSendHook(struct soap* soap, const char* s, size_t n);
size_t SoapRecvHook(struct soap* soap, char* s, size_t n);
int SoapResolveHook(struct soap* soap, const char* addr, struct in_addr* inaddr);
SOCKET SoapOpenHook(struct soap* soap, const char* endpoint, const char* host, int port);

// Steps the proxy's operations call in place of soap_connect and
// soap_begin_recv.
int SoapConnectHook(struct soap* soap, const char* endpoint, const char* action);
int SoapBeginRecvHook(struct soap* soap);

// Puts the hooks and the module's modes on a freshly initialised context:
// UTF-8 strings both ways, no standard-input/-output fallback.
void InstallSoapHooks(struct soap* soap);

// Why a call on the context gave no result, from the runtime's error, the
// HTTP status and how much was received.
SOAP_FAILURE ClassifySoapFailure(const struct soap* soap);
