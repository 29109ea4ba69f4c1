/*
 * Presents values held by a container or module as parameters with text values. The first class
 * picks the owner call by its kind; the second uses whichever callback pair its constructor
 * stored, and neither keeps a copy of the value. Text coming in is parsed and passed to the owner,
 * and text going out is read from it on each call.
 */
#include "document/parameter_cug_xtra.h"

#include "document/CUG.h"
#include "engine/InterfaceObject.h"
#include "engine/helpers.h"
#include "framework/number_text.h"

// "a,b=2" becomes "a;b:2", the same length but with no list syntax left in it.
CString safe_list_item(const CString& name, bool first) {
    CString s = name;
    s.Replace(',', ';');
    s.Replace('=', ':');
    // Only at the head of the list, so later items keep "range" as it is.
    if (first && s.view().substr(0, 5) == "range") s.SetAt(0, 'R');
    return s;
}

namespace {
const char* const kind_names[] = {"Skin", "Program", "Program Name"};
// Guards the index into kind_names; the bound must grow with that table.
bool valid(int kind) {
    return kind >= 0 && kind <= 2;
}
} // namespace

CString parameter_cug_xtra::GetName() const {
    return valid(kind_) ? kind_names[kind_] : "error";
}

int parameter_cug_xtra::GetDatatype() const {
    return kind_ == skin ? DT_ENUM : DT_TEXT;
}

// A program parameter gets an empty list. The program name one has a list although its datatype is
// DT_TEXT.
CString parameter_cug_xtra::GetEnumList() const {
    CString list;
    if (kind_ == skin) {
        const std::vector<CString> names = owner_->GetSkinNames();
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) list += ',';
            list += safe_list_item(names[i], i == 0);
        }
    } else if (kind_ == program_name) {
        for (int i = 0; i < 128; ++i) {
            if (i) list += ',';
            list += safe_list_item(owner_->GetPatchName(i), i == 0);
            // Added after safe_list_item, which would have turned this "=" into ":".
            if (i == 0) list += "=0";
        }
    }
    return list;
}

int parameter_cug_xtra::GetEnumHighValue() const {
    // The last position, so -1 when there are no skins.
    if (kind_ == skin) return static_cast<int>(owner_->GetSkinNames().size()) - 1;
    return 127;
}

CString parameter_cug_xtra::GetValueText() const {
    switch (kind_) {
    case skin:
        return int_to_text(owner_->GetSkin());
    case program:
        // Keeps the low 16 bits as a signed number, so 65535 would show as -1.
        return int_to_text(static_cast<int16_t>(owner_->GetCurrentPatch()));
    case program_name:
        return owner_->GetCurrentPatchName();
    default:
        return "error";
    }
}

void parameter_cug_xtra::SetValueText(const CString& text) {
    switch (kind_) {
    case skin:
        owner_->SetSkin(qv::parse_long32(text.c_str()));
        break;
    case program:
        owner_->SetCurrentPatch(qv::parse_long32(text.c_str()));
        break;
    case program_name:
        owner_->SetCurrentPatchName(text);
        break;
    default:
        break;
    }
}

// Each constructor fills one setter and getter pair and leaves the others empty; the value methods
// tell the forms apart by that alone.
parameter_cug_xtra2::parameter_cug_xtra2(void* owner, const CString& name, float_setter set, float_getter get)
    : set_float_(std::move(set)), get_float_(std::move(get)), owner_(owner), name_(name) {}

parameter_cug_xtra2::parameter_cug_xtra2(void* owner, const CString& name, int_setter set, int_getter get,
                                         const CString& enum_list)
    : set_int_(std::move(set)), get_int_(std::move(get)), owner_(owner), name_(name), enum_list_(enum_list) {}

parameter_cug_xtra2::parameter_cug_xtra2(void* owner, const CString& name, int_setter set, int_getter get,
                                         list_provider list)
    : set_int_(std::move(set)), get_int_(std::move(get)), list_provider_(std::move(list)), owner_(owner),
      name_(name) {}

parameter_cug_xtra2::parameter_cug_xtra2(void* owner, const CString& name, text_setter set, text_getter get,
                                         bool file_name, const CString& file_filter)
    : set_text_(std::move(set)), get_text_(std::move(get)), owner_(owner), name_(name), file_name_(file_name),
      file_filter_(file_filter) {}

int parameter_cug_xtra2::GetDatatype() const {
    // An int form given an empty fixed list counts as text.
    return !enum_list_.IsEmpty() || list_provider_ ? DT_ENUM : DT_TEXT;
}

CString parameter_cug_xtra2::GetValueText() const {
    if (get_float_) return double_to_text(get_float_());
    if (get_int_) return int_to_text(get_int_());
    if (get_text_) return get_text_();
    return CString();
}

void parameter_cug_xtra2::SetValueText(const CString& text) {
    if (set_float_)
        set_float_(static_cast<float>(qv::parse_double(text.c_str())));
    else if (set_int_)
        set_int_(qv::parse_long32(text.c_str()));
    else if (set_text_)
        set_text_(text);
    // Sent after the setter has run, so listeners read the new value; the setter's bool is not
    // looked at, so they are told either way.
    NotifyValueChanged();
}

CString parameter_cug_xtra2::GetEnumList() const {
    // The provider is asked every time, so the list can follow changes in the owner.
    return list_provider_ ? list_provider_() : enum_list_;
}

// The caller receives a new object whose callbacks hold the bare module pointer, so it must not be
// used after the module is gone.
generic_parameter* make_title_parameter(CUG* module) {
    return new parameter_cug_xtra2(
        module, "Title",
        [module](const CString& t) {
            module->SetTitle(t);
            return true;
        },
        [module] { return module->GetTitle(); }, false, CString());
}
