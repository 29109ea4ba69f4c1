#include "panel_modules/Ctl_Text.h"

#include "document/CPlug2.h"

QV_IMPLEMENT_SERIAL(Ctl_Text, CControl, 1)

Ctl_Text::Ctl_Text(Module_Info* type) : CControl(type) {
    SetDataType(SLOT_TEXT);
}

CPlug2* Ctl_Text::WiredInput() const {
    const CPlug2* out = FindPlugByName("Text Out");
    return out ? out->GetConnectedPlug() : nullptr;
}

bool Ctl_Text::IsFileName() const {
    const CPlug2* in = WiredInput();
    return in && in->IsFileName();
}

CString Ctl_Text::GetFileFilter() const {
    const CPlug2* in = WiredInput();
    return in ? in->GetFileFilter() : CString();
}

void Ctl_Text::SetFileFilter(const CString& filter) {
    if (filter == file_type_seen_) return;
    file_type_seen_ = filter;
    RebuildVisualsAndUpdate();
}

bool Ctl_Text::IsProgramNameList() const {
    return GetTitle() == "Program Name";
}

CString Ctl_Text::GetEnumList() const {
    if (!IsProgramNameList()) return CControl::GetEnumList();
    CString list;
    const int n = GetSlotCount();
    for (int i = 0; i < n; ++i) {
        CString name = GetSlotText(i);
        name.Replace(',', ';');
        name.Replace('=', '-');
        if (i > 0) list += ',';
        list += name;
    }
    // A list that begins with "range" would read as a range, one with an
    // empty first or last entry would lose it; a blank there is trimmed from
    // the entry's text.
    if (list.Left(5) == "range" || list.Left(1) == ",") list.Insert(0, " ");
    if (list.Right(1) == ",") list += ' ';
    return list;
}

int Ctl_Text::GetEnumHighValue() const {
    if (!IsProgramNameList()) return CControl::GetEnumHighValue();
    return GetSlotCount() - 1;
}
