// The hooks' log lines go to the module's log writer at level 3.
#include "Log4C.h"

void WriteLog4C(const char* line) {
    CLog4C* log = CLog4C::GetInstance();
    if (log)
        log->Write(line, 3);
}
