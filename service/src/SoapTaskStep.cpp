// The task runner's SOAP step: a worker makes the command of the wanted kind
// through the command factory and runs it with the network library's command
// runner. It makes commands, so it sits above webservice/.
#include <memory>
#include <afx.h>
#include "ProgressDeamonEx.h"
#include "SoapCmdFactory.h"
#include "SoapCommand.h"
#include "SoapWorkGate.h"

int ExecSoapCommand(int cmdType, void* arg, const CString& tag, SEARCH_COMP_RES* res,
                    CString* errorText) {
    CSoapWorkGate::Work work;
    CSoapCmdFactory* factory = CSoapCmdFactory::GetInstance();
    CSoapCommand* cmd = factory ? factory->CreateCmd(cmdType, arg) : nullptr;
    if (!cmd) return 0;  // no command of that kind for this edition
    CUserAction action(cmd);
    if (!tag.IsEmpty()) action.SetQNCustomTagVal(tag);
    // Owned from here: a copy below may throw.
    std::unique_ptr<ACTION_RESPONSE> response(action.SyncAction());
    if (!response) return 0;
    std::unique_ptr<SEARCH_COMP_RES> found(static_cast<SEARCH_COMP_RES*>(response->result));
    if (!response->success) {
        if (errorText) *errorText = response->errorText;
        return 0;
    }
    if (res && found) {
        res->total = found->total;
        res->compList = std::move(found->compList);  // the result object is freed below
    }
    return 1;
}

static int SoapWorker(SEARCH_COMP_ARG* arg, SEARCH_COMP_RES* res, CString* errorText) {
    return ExecSoapCommand(arg->cmdType, arg->arg, CString(), res, errorText);
}

template <>
int CProgressDeamonEx<SEARCH_COMP_ARG, SEARCH_COMP_RES>::ExecSoapAsDeamon(
    const CString& waitText, int cmdType, const COMP_QUERY_PARAM* query, SEARCH_COMP_RES* res) {
    SEARCH_COMP_ARG arg(cmdType, query);
    return Run(&SoapWorker, &arg, res, false, "ExecSoapAsDeamon", waitText, waitArg1, waitArg2,
               false);
}
