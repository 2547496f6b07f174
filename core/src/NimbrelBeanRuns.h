// Shared by the bean's sources: run settings and the edition's command kinds.
#pragma once
#include "NimbrelBean.h"
#include "Log4C.h"
#include "NetBase.h"
#include "QuarnException.h"
#include "QuarnHttpFile.h"
#include "SoapCmdFactory.h"
#include "SoapCommand.h"

namespace beanrun {

const int kProductRbr = 2;
const int kProductMep = 5;
const int kNotFound = 1005;  // the server's answer "nothing found"

const char* const kListWaitText = "正在获取Nimbrel列表，请稍候...";

// Every bean run uses the same runner settings except the exception flag.
template <class ARG, class RES>
void Prepare(CProgressDeamonEx<ARG, RES>& runner, int exceptionFlag) {
    runner.handleErrors = 1;
    runner.exceptionFlag = exceptionFlag;
    runner.retryOn1007 = 1;
    runner.waitArg1 = 1000;
    runner.waitArg2 = -1;
    runner.handleUnknown = 1;
    runner.enableCancel = 1;
    runner.cancelled = 0;
}

// The search command kind for the running edition, or 0 for another product.
int SearchKind(int advanced);
// The category query kind for the running edition, or 0.
int CategoryKind();

}  // namespace beanrun
