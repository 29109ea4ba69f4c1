#pragma once
// Objects that expose features for others to bind to, and the description
// of one such feature. UI thread only.

#include "document/feature.h"
#include "engine/Iterator.h"
#include "framework/CString.h"

#include <cstdint>

class generic_feature;
class generic_variable;

struct feature_description {
    CString name;
    int datatype = 0;
    CString metadata;                    // enum list or file filter
    generic_control* control = nullptr;  // none for a variable feature
    generic_feature* variable = nullptr; // none for a control feature
    bool output = false;
    uint32_t flags = 0; // extra flags of the feature plug made from it

    void SetControl(const CString& feature_name, int type, generic_control* c,
                    const CString& meta = CString(), uint32_t extra_flags = 0);
    void SetVariable(const CString& feature_name, int type, generic_feature* v,
                     const CString& meta = CString(), uint32_t extra_flags = 0);
    // A feature plug made from this description is an output exactly when
    // the feature names a control end.
    bool has_control() const { return control != nullptr; }
};

class has_features {
public:
    virtual ~has_features() = default;
    // Fills the description of feature `index`; false when there is none.
    virtual bool GetFeature(int index, feature_description& d) {
        (void)index;
        (void)d;
        return false;
    }
    virtual void OnControlChanged(generic_control*) {}
    virtual void OnControlMetadataChanged(generic_control*) {}
    virtual void OnFeatureChanged(generic_variable*) {}
    // The variable that stands for a module pin (by pin index): how a GUI
    // object of a module takes its plugs' values. None in most classes.
    virtual generic_feature* GetPinVariable(int pin_index) { return (void)pin_index, nullptr; }

    // The control end / variable of the first feature with that name
    // (case-sensitive), or none.
    generic_control* FindFeature(const CString& name);
    generic_feature* FindFeatureVariable(const CString& name);
};

// Walks an object's features: GetFeature with 0, 1, 2 ... until it answers
// false.
class feature_iterator : public GenericIterator<feature_description> {
public:
    explicit feature_iterator(has_features* owner) : owner_(owner) {}
    void First() override {
        index_ = -1;
        Next();
    }
    void Next() override;
    bool IsDone() override { return done_; }
    feature_description* CurrentItem() override { return done_ ? nullptr : &current_; }
    int Index() const { return index_; }

private:
    has_features* owner_;
    int index_ = -1;
    bool done_ = true;
    feature_description current_;
};
