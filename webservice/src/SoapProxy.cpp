// The generated client proxy, compiled with the module's connect and
// begin-receive steps in place of the runtime's. The generated file is
// included here and never compiled on its own.
#include "soapH.h"
#include "SoapHooks.h"

#define soap_connect SoapConnectHook
#define soap_begin_recv SoapBeginRecvHook
#include "soapQNNimbrelWebServiceServiceSoapBindingProxy.cpp"
#undef soap_connect
#undef soap_begin_recv
