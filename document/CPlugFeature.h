#pragma once
// Feature plugs: plugs that carry a GUI-side value of a module (a variable
// or a control end of its features) instead of a DSP signal. CPlugFeature
// stands for one feature its module describes; CPlugFeature2 is the same
// under another stored name; CPlugFeature3 holds a variable or relay of its
// own for a panel object's widget; CPlugFeature4 stands for a feature pin of
// the module type and supplies its own ends unless the module does.
// UI thread only.

#include "document/CPlug2.h"

class CPlugFeature : public CPlug2 {
    QV_DECLARE_SERIAL(CPlugFeature)

public:
    // The archive's plug: feature index -1, pin index -1, DT_FLOAT.
    CPlugFeature();
    CPlugFeature(CUG* owner, int feature_index, int pin_index, const CString& value, const CString& name,
                 int direction, int datatype, const CString& list_text, uint32_t extra_flags = 0);

    // The variable / control end of the owner's description of the feature.
    generic_feature* GetFeatureVariable() const override;
    generic_control* GetFeatureControl() const override;
    // A plug named "Spare" without a feature, keeping direction, type,
    // list and extra flags.
    CPlug2* CreateSpare() override;
    int GetDirection() const override { return direction_; }
    int GetDatatype() const override { return datatype_; }
    CString GetHint() const override { return CString(); }
    void SetName(const CString& name) override;
    // A pin's flags; without a pin the extra flags plus 0x400, and 0x10 for
    // a text feature whose variable has a file filter.
    int32_t GetFlags() const override;
    CString GetName() const override { return name_; }
    CString GetFileFilter() const override { return list_; }
    CString GetEnumList() const override;
    void Setup(bool loaded) override;
    // CPlug2's record, then direction, data type, feature index, name, list
    // text and from version 95162 the extra flags.
    void Serialize(CArchive& ar) override;

    int GetFeatureIndex() const { return feature_index_; }
    void SetFeatureIndex(int index) { feature_index_ = index; }
    const CString& GetListText() const { return list_; }
    void SetListText(const CString& list) { list_ = list; }
    uint32_t GetExtraFlags() const { return extra_flags_; }
    void SetExtraFlags(uint32_t flags) { extra_flags_ = flags; }

private:
    int32_t feature_index_ = -1;
    CString name_;
    int32_t direction_ = DR_IN;
    int32_t datatype_ = DT_FLOAT;
    CString list_;
    uint32_t extra_flags_ = 0;
};

class CPlugFeature2 : public CPlugFeature {
    QV_DECLARE_SERIAL(CPlugFeature2)

public:
    CPlugFeature2() = default;
};

class CPlugFeature3 : public CPlugFeature {
    QV_DECLARE_SERIAL(CPlugFeature3)

public:
    CPlugFeature3() = default;
    CPlugFeature3(CUG* owner, int feature_index, const CString& value, const CString& name, int direction,
                  int datatype, bool relay, const CString& list_text);

    // CPlugFeature's record, then the relay byte; the value holder is made
    // then.
    void Serialize(CArchive& ar) override;
    bool IsRelay() const { return relay_; }
    // A relay (for outputs of the widget) or a variable of the plug's type
    // becomes the value holder, which the owning module binds to its widget.
    void CreateBoundVariable();

private:
    bool relay_ = false;
};

class CPlugFeature4 : public CPlugFeature {
    QV_DECLARE_SERIAL(CPlugFeature4)

public:
    CPlugFeature4() = default;
    using CPlugFeature::CPlugFeature;
    // Deletes the ends it made (not those a module supplied).
    ~CPlugFeature4() override;

    generic_feature* GetFeatureVariable() const override { return variable_; }
    generic_control* GetFeatureControl() const override { return control_; }
    void SetFeatureVariable(generic_feature* v) override { variable_ = v; }
    void SetFeatureControl(generic_control* c) override { control_ = c; }
    // CPlugFeature's spare keeping the pin index, with ends of its own.
    CPlug2* CreateSpare() override;
    void Setup(bool loaded) override;
    // The owner may supply ends (CUG::PrepareFeaturePlug); otherwise the
    // plug makes its own: a control end for an output, a variable else.
    void CreateFeatureAddin();
    bool OwnsEnds() const { return owns_ends_; }

private:
    bool owns_ends_ = false;
    generic_feature* variable_ = nullptr;
    generic_control* control_ = nullptr;
};
