// Makes the web-service command for a kind number; the caller hands it to
// QuarnNet's CUserAction, which runs and deletes it.
#pragma once
#include "Singleton.h"

class CSoapCommand;

enum {
    CMD_RBR_QUERY_BIG_TYPE = 1,  // arg unused             -> std::vector<CorpInfo>*
    CMD_RBR_SEARCH = 2,          // COMP_QUERY_PARAM*      -> SEARCH_COMP_RES*
    CMD_RBR_ADV_SEARCH = 3,      // COMP_QUERY_PARAM*      -> SEARCH_COMP_RES*
    CMD_MEP_QUERY_BIG_TYPE = 4,  // CString* (major name)  -> std::vector<CorpInfo>*
    CMD_MEP_SEARCH = 5,          // COMP_QUERY_PARAM*      -> SEARCH_COMP_RES*
    CMD_MEP_ADV_SEARCH = 6,      // COMP_QUERY_PARAM*      -> SEARCH_COMP_RES*
};

class CSoapCmdFactory : public SingletonTemplate<CSoapCmdFactory> {
public:
    CSoapCmdFactory() = default;
    // A new command for kinds 1 to 6, null for any other kind. The command
    // takes its own copy of what arg points to; the caller keeps arg.
    virtual CSoapCommand* CreateCmd(int cmdType, void* arg);
};
