// Root of every object that crosses between the module, the host and the
// network library: each side can copy (Clone) and delete such an object
// without knowing its type.
#pragma once

class GenericType {
public:
    virtual ~GenericType() {}
    // A new heap copy, or null for a type that cannot be copied.
    virtual GenericType* Clone() const { return nullptr; }
};
