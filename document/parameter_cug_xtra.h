#pragma once
// Pseudo-parameters that show values living elsewhere through the parameter
// face, so widgets, MIDI learn and the host treat them like any other:
//   parameter_cug_xtra   a container's "Skin", "Program" and "Program Name";
//   parameter_cug_xtra2  a value read and written through callbacks into its
//                        owner (a module's "Title", a panel control's "Hint").
// Neither is a document object, so the patch memory never stores them.
// Names joined into enum lists are made safe first (safe_list_item), so a
// "," or "=" in a program or skin name cannot change the list's values.
// UI thread only.

#include "document/generic_parameter.h"

#include <functional>
#include <vector>

class CUG;

// What the container pseudo-parameters need of their container.
class cug_xtra_owner {
public:
    virtual int GetCurrentPatch() = 0;
    // With every effect of a program change.
    virtual void SetCurrentPatch(int program) = 0;
    virtual CString GetPatchName(int program) = 0;
    // The current program's name.
    virtual CString GetCurrentPatchName() = 0;
    virtual void SetCurrentPatchName(const CString& name) = 0;
    // The position of the container's skin among the skins, and their names.
    virtual int GetSkin() = 0;
    virtual void SetSkin(int position) = 0;
    virtual std::vector<CString> GetSkinNames() = 0;

protected:
    ~cug_xtra_owner() = default;
};

// A name as one item of an enum list: "," becomes ";", "=" becomes ":",
// and a first item starting "range" starts "Range".
CString safe_list_item(const CString& name, bool first);

class parameter_cug_xtra : public generic_parameter {
public:
    enum kind_type { skin = 0, program = 1, program_name = 2 };

    parameter_cug_xtra(cug_xtra_owner* owner, int kind) : owner_(owner), kind_(kind) {}

    // "Skin", "Program", "Program Name"; "error" for another kind.
    CString GetName() const override;
    void SetName(const CString&) override {}
    int GetDatatype() const override;
    // Skin: the skin names; program name: the 128 program names, the first
    // with "=0", so entry i has value i.
    CString GetEnumList() const override;
    int GetEnumHighValue() const override;
    CString GetValueText() const override;
    // Skin: that skin; program: SetCurrentPatch; program name: names the
    // current program.
    void SetValueText(const CString& text) override;
    float GetValueNormalised() const override { return 0.0f; }
    bool IsPerProgram() const override { return false; }
    bool HasOwnName() const override { return false; }
    bool IsEditable() const override { return true; }
    CString GetHint() const override { return CString(); }
    CString GetFileFilter() const override { return CString(); }
    bool IsFileName() const override { return false; }
    CString GetUnits() const override { return CString(); }

    int GetKind() const { return kind_; }

private:
    cug_xtra_owner* owner_; // not owned
    int kind_;
};

class parameter_cug_xtra2 : public generic_parameter {
public:
    using float_setter = std::function<bool(float)>;
    using float_getter = std::function<float()>;
    using int_setter = std::function<bool(int)>;
    using int_getter = std::function<int()>;
    using text_setter = std::function<bool(const CString&)>;
    using text_getter = std::function<CString()>;
    using list_provider = std::function<CString()>;

    // Float form: shown as text without trailing zeros (DT_TEXT).
    parameter_cug_xtra2(void* owner, const CString& name, float_setter set, float_getter get);
    // Int form with a fixed enum list.
    parameter_cug_xtra2(void* owner, const CString& name, int_setter set, int_getter get,
                        const CString& enum_list);
    // Int form whose list comes from the owner.
    parameter_cug_xtra2(void* owner, const CString& name, int_setter set, int_getter get, list_provider list);
    // Text form.
    parameter_cug_xtra2(void* owner, const CString& name, text_setter set, text_getter get, bool file_name,
                        const CString& file_filter);

    CString GetName() const override { return name_; }
    void SetName(const CString&) override {}
    // DT_ENUM with a list or a list provider, else DT_TEXT.
    int GetDatatype() const override;
    CString GetValueText() const override;
    // Through the form's setter, then the listeners hear of it.
    void SetValueText(const CString& text) override;
    CString GetEnumList() const override;
    int GetEnumHighValue() const override { return 0; }
    float GetValueNormalised() const override { return 0.0f; }
    bool IsFileName() const override { return file_name_; }
    CString GetFileFilter() const override { return file_filter_; }
    bool IsEditable() const override { return true; }
    bool IsPerProgram() const override { return false; }
    bool HasOwnName() const override { return false; }
    CString GetHint() const override { return CString(); }
    CString GetUnits() const override { return CString(); }

    void* GetOwner() const { return owner_; }

private:
    float_setter set_float_;
    float_getter get_float_;
    int_setter set_int_;
    int_getter get_int_;
    text_setter set_text_;
    text_getter get_text_;
    list_provider list_provider_;
    void* owner_;
    CString name_;
    CString enum_list_;
    bool file_name_ = false;
    CString file_filter_;
};

// A module's "Title" pseudo-parameter (text form over GetTitle and
// SetTitle); install it with CUG::SetTitleParameterMaker at start-up.
generic_parameter* make_title_parameter(CUG* module);
