// Creation and destruction of the service, and the library operations.
#include "CNimbrelService.h"
#include "Log4C.h"

CNimbrelService::CNimbrelService(INimbrelCallback* host) : host(host) {}

CNimbrelService::~CNimbrelService() {}

bool CNimbrelService::OpenLibrary() {
    NimbrelLogText("[INFO]: OpenLibrary is not available in this build.");
    return false;
}

bool CNimbrelService::ShowLibrary(bool show) {
    (void)show;
    NimbrelLogText("[INFO]: ShowLibrary is not available in this build.");
    return false;
}
