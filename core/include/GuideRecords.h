// The module's own records handed to the network library's tip manager.
#pragma once
#include <string>
#include "CompRecords.h"
#include "GenericType.h"

// A guide request; comes back with the tip's click events. It keeps the
// base Clone (null): the guide copies it with its copy constructor.
class NbGTipData : public GenericType {
public:
    int enterpriseId = 0;
    std::string bigTypeName;
    std::string smallTypeName;
    std::string title;
    std::string majorName;
};

// The payload of one picture of a picture-list tip.
class CompInfoWrapper : public GenericType {
public:
    CompInfoWrapper() = default;
    explicit CompInfoWrapper(const CompInfo& comp) : comp(comp) {}
    GenericType* Clone() const override { return new CompInfoWrapper(comp); }

    CompInfo comp;
};
