#include <winsock2.h>  // before the windows.h that SoapCmdFactory.h brings
#include "SoapCmdFactory.h"

#include "NimbrelCommands.h"

CSoapCommand* CSoapCmdFactory::CreateCmd(int cmdType, void* arg) {
    switch (cmdType) {
    case CMD_RBR_QUERY_BIG_TYPE: return new CRbrQueryNimbrelBigTypeCmd(arg);
    case CMD_RBR_SEARCH: return new CRbrSearchNimbrelCmd(arg);
    case CMD_RBR_ADV_SEARCH: return new CRbrAdvSearchNimbrelCmd(arg);
    case CMD_MEP_QUERY_BIG_TYPE: return new CMepQueryNimbrelBigTypeCmd(arg);
    case CMD_MEP_SEARCH: return new CMepSearchNimbrelCmd(arg);
    case CMD_MEP_ADV_SEARCH: return new CMepAdvSearchNimbrelCmd(arg);
    default: return nullptr;
    }
}
