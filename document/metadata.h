#pragma once
// Metadata of typed variables: what a control needs besides the value to
// show it (the choices of an enum, the range of a float, the file filter of
// a text). Inside a variable the metadata-changed signal becomes the
// variable's NotifyMetadataChanged; a bare metadata object ignores it.

#include "framework/CString.h"

class MetaData_none {
public:
    virtual ~MetaData_none() = default;

protected:
    virtual void MetadataChanged() {} // nothing raises it
};

class MetaData_enum {
public:
    virtual ~MetaData_enum() = default;
    CString GetEnumList() const { return list_; }
    // Nothing when equal; else stores the list and signals.
    void SetEnumList(const CString& list);
    int FromNormalised(float n) const;   // the entry value at that position
    float ToNormalised(int value) const; // entry index / (count - 1)

protected:
    virtual void MetadataChanged() {}

private:
    CString list_;
};

class MetaData_float {
public:
    virtual ~MetaData_float() = default;
    float GetMinimum() const { return minimum_; }
    float GetMaximum() const { return maximum_; }
    // Nothing when both bounds are as given; else stores them and signals.
    void SetRange(float minimum, float maximum);
    // Stores them without the signal.
    void SetRangeSilently(float minimum, float maximum) {
        minimum_ = minimum;
        maximum_ = maximum;
    }
    float FromNormalised(float n) const { return minimum_ + (maximum_ - minimum_) * n; }
    // Kept to 0..1; a zero span and a value that is not a number give 0.
    float ToNormalised(float v) const;

protected:
    virtual void MetadataChanged() {}

private:
    // Until the owner sets the range, values map one to one onto 0..1.
    float maximum_ = 1.0f;
    float minimum_ = 0.0f;
};

class MetaData_filename {
public:
    virtual ~MetaData_filename() = default;
    CString GetFileFilter() const { return filter_; }
    void SetFileFilter(const CString& filter); // always stores and signals

protected:
    virtual void MetadataChanged() {}

private:
    CString filter_;
};
