/*
 * Fills feature descriptions and looks features up by name, each lookup walking this object's
 * GetFeature through a feature_iterator until the first match.
 */
#include "document/has_features.h"

void feature_description::SetControl(const CString& feature_name, int type, generic_control* c,
                                     const CString& meta, uint32_t extra_flags) {
    name = feature_name;
    datatype = type;
    metadata = meta;
    control = c;
    variable = nullptr;
    flags = extra_flags;
}

void feature_description::SetVariable(const CString& feature_name, int type, generic_feature* v,
                                      const CString& meta, uint32_t extra_flags) {
    name = feature_name;
    datatype = type;
    metadata = meta;
    control = nullptr;
    variable = v;
    flags = extra_flags;
}

void feature_iterator::Next() {
    // Back to defaults first: SetControl and SetVariable leave output alone, so it would otherwise
    // carry over from the feature before.
    current_ = feature_description();
    done_ = !owner_ || !owner_->GetFeature(++index_, current_);
}

generic_control* has_features::FindFeature(const CString& name) {
    feature_iterator it(this);
    for (it.First(); !it.IsDone(); it.Next())
        if (it.CurrentItem()->name == name) return it.CurrentItem()->control;
    return nullptr;
}

generic_feature* has_features::FindFeatureVariable(const CString& name) {
    feature_iterator it(this);
    for (it.First(); !it.IsDone(); it.Next())
        if (it.CurrentItem()->name == name) return it.CurrentItem()->variable;
    return nullptr;
}
