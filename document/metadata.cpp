/*
 * Stores what a control needs to show a value, raising MetadataChanged after the new data is in
 * place, and maps values to and from 0..1.
 */
#include "document/metadata.h"

#include "engine/it_enum_list.h"

#include <cmath>

void MetaData_enum::SetEnumList(const CString& list) {
    if (list == list_) return;
    list_ = list;
    MetadataChanged();
}

int MetaData_enum::FromNormalised(float n) const {
    return enum_normalised_to_value(list_, n);
}

float MetaData_enum::ToNormalised(int value) const {
    return enum_value_to_normalised(list_, value);
}

void MetaData_float::SetRange(float minimum, float maximum) {
    if (minimum == minimum_ && maximum == maximum_) return;
    minimum_ = minimum;
    maximum_ = maximum;
    MetadataChanged();
}

float MetaData_float::ToNormalised(float v) const {
    float span = maximum_ - minimum_;
    // Avoids dividing by zero or by an infinite span.
    if (span == 0.0f || !std::isfinite(span)) return 0.0f;
    // With a range of -10..30, 0 gives 10 / 40 = 0.25.
    float n = (v - minimum_) / span;
    if (!(n > 0.0f)) return 0.0f; // also catches NaN
    return n < 1.0f ? n : 1.0f;
}

void MetaData_filename::SetFileFilter(const CString& filter) {
    filter_ = filter;
    MetadataChanged();
}
