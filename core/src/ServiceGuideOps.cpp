// The guide request and the two actions of a clicked guide tip.
#include "CNimbrelService.h"
#include "Log4C.h"

void CNimbrelService::ShowGuideTip(const std::string&, const std::string&, const std::string&, int) {
    NimbrelLogText("[INFO]: ShowGuideTip is not available in this build.");
}

int CNimbrelService::OpenLibraryAtTip(const LOCATE_COMP_ARG*) {
    NimbrelLogText("[INFO]: OpenLibraryAtTip is not available in this build.");
    return 0;
}

bool CNimbrelService::ShowComponentSummary(const CompInfo&, const LOCATE_COMP_ARG*) {
    NimbrelLogText("[INFO]: ShowComponentSummary is not available in this build.");
    return false;
}
