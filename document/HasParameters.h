#pragma once
// Owners of parameters. UI thread only.

#include "engine/Iterator.h"
#include "framework/CString.h"

class generic_parameter;

class HasParameters {
public:
    virtual ~HasParameters() = default;
    // A new iterator over the owner's parameters; the caller deletes it.
    virtual GenericIterator<generic_parameter>* CreateParameterIterator() = 0;

    // The first parameter whose name equals `name` (case-sensitive) and
    // whose IsPerProgram equals `per_program`, or none.
    generic_parameter* FindParameter(const CString& name, bool per_program);
};

// An iterator over nothing, for owners without parameters.
template <class T> class EmptyIterator : public GenericIterator<T> {
public:
    void First() override {}
    void Next() override {}
    bool IsDone() override { return true; }
    T* CurrentItem() override { return nullptr; }
};
