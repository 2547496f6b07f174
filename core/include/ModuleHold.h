// Keeps the module's file loaded while the network library holds objects
// whose code lives here (the records of a tip on show): the first hold
// takes a reference to the file, the last one lets it go from a thread of
// its own, so a host that frees the module meanwhile unloads it only when
// nothing of it can be called any more. Any thread.
#pragma once

class CModuleHold {
public:
    CModuleHold();
    CModuleHold(const CModuleHold&);
    CModuleHold& operator=(const CModuleHold&) { return *this; }
    ~CModuleHold();
    static int Live();
};
