// The container's record (after the module part), by document version v:
//   children: v <= 9 an object list (count, references); v > 9 the patch
//     manager (v > 95269), then the child references, counted by an int32
//     below 95321, ended by a null reference from 95321 (a null ends the
//     counted form too)
//   v > 94950 panel rectangle; panel-view and structure-view window
//   rectangles; v > 27 the two scroll positions; v > 8 the view flags;
//   v > 47 the skin name; 49 < v < 95270 program names and the current
//   program; v > 94950 the hide-spare-plug byte
#include "document/CContainer.h"

#include "document/CLine.h"
#include "document/CLine2.h"
#include "document/CPatchManager.h"
#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"
#include "framework/CStringArray.h"

#include <algorithm>

namespace {

constexpr int last_version_with_object_list = 9;
constexpr int last_version_with_old_wires = 44;
constexpr int first_version_with_stored_manager = 95270;
constexpr int first_version_with_null_end = 95321;
constexpr int first_version_with_panel_rect = 94951;
constexpr int first_version_with_scroll = 28;
constexpr int first_version_with_view_flags = 9;
constexpr int first_version_with_skin_name = 48;
constexpr int first_version_with_program_names = 50;
constexpr int first_version_with_stored_type = 94811;

CContainer::old_child_converter convert_old_child = nullptr;
CContainer::old_module_converter convert_old_module = nullptr;

CRect read_rect(CArchive& ar) {
    CRect r;
    ar >> r.left >> r.top >> r.right >> r.bottom;
    return r;
}

CPoint read_point(CArchive& ar) {
    CPoint p;
    ar >> p.x >> p.y;
    return p;
}

} // namespace

void CContainer::SetOldChildConverter(old_child_converter convert) {
    convert_old_child = convert;
}

void CContainer::SetOldModuleConverter(old_module_converter convert) {
    convert_old_module = convert;
}

void CContainer::ConvertOldModules() {
    if (!convert_old_module) return;
    const std::vector<CDocOb*> children = children_;
    for (CDocOb* old : children) {
        auto at = std::find(children_.begin(), children_.end(), old);
        if (at == children_.end()) continue;
        CDocOb* made = convert_old_module(old);
        if (!made) continue;
        *at = made; // in the old one's place
        made->SetParent(this);
        made->Setup(false);
        auto* module = dynamic_cast<CUG*>(made);
        if (auto* was = dynamic_cast<CUG*>(old); module && was) module->TakeOverFrom(was);
        // Out of the list already: its wires go with it.
        old->Delete();
    }
}

void CContainer::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        throw CArchiveException(CArchiveException::genericException, "containers are only read");
    const int v = document_file_version();
    CUG::Serialize(ar);
    ReadChildren(ar, v);
    if (v >= first_version_with_panel_rect) panel_rect_ = read_rect(ar);
    panel_view_rect_ = read_rect(ar);
    structure_view_rect_ = read_rect(ar);
    if (v >= first_version_with_scroll) {
        panel_scroll_ = read_point(ar);
        structure_scroll_ = read_point(ar);
    }
    if (v >= first_version_with_view_flags) {
        int32_t flags = 0;
        ar >> flags;
        view_flags_ = static_cast<uint32_t>(flags);
    }
    CString skin("default");
    if (v >= first_version_with_skin_name) ar >> skin;
    TakeSkinByName(skin);
    if (v >= first_version_with_program_names && v < first_version_with_stored_manager) {
        CStringArray names;
        names.Serialize(ar);
        int32_t current = 0;
        ar >> current;
        ReadOldProgramNames(names, current);
    }
    if (v >= first_version_with_panel_rect) {
        uint8_t hide = 0;
        ar >> hide;
        hide_spare_plug_ = hide != 0;
    }
    if (v < first_version_with_stored_type)
        SetModuleType(ModuleRegistry::Instance().LookupModule("Container"));
}

void CContainer::ReadChildren(CArchive& ar, int v) {
    if (v <= last_version_with_object_list) {
        const uint32_t n = ar.ReadCount(2);
        for (uint32_t i = 0; i < n; ++i)
            if (CObject* o = ar.ReadReference(nullptr)) TakeChild(ar, o, v);
        return;
    }
    if (v >= first_version_with_stored_manager) ReadPatchManager(ar);
    int64_t n = -1; // no limit: the list ends with a null reference
    if (v < first_version_with_null_end) {
        int32_t count = 0;
        ar >> count;
        n = std::max(count, 0);
    }
    for (int64_t i = 0; n < 0 || i < n; ++i) {
        CObject* o = ar.ReadReference(nullptr);
        if (!o) break;
        TakeChild(ar, o, v);
    }
}

void CContainer::TakeChild(CArchive& ar, CObject* o, int v) {
    // Objects that are skipped or replaced are not deleted here: a child
    // entry may be a reference to an object another record owns. Whatever
    // nobody owns goes when the load ends.
    if (auto* old = dynamic_cast<CLine*>(o)) {
        if (v <= last_version_with_old_wires) InsertChild(new CLine2(*old));
        return;
    }
    auto* d = dynamic_cast<CDocOb*>(o);
    if (!d) {
        if (v <= last_version_with_object_list && convert_old_child)
            if (CDocOb* replacement = convert_old_child(o)) InsertChild(replacement);
        return;
    }
    if (d == this)
        throw CArchiveException(CArchiveException::badIndex, "a container lists itself among its children");
    if (ContainsChild(d))
        throw CArchiveException(CArchiveException::badIndex, "a container lists a child twice");
    // An enclosing container is still being read and an object of another
    // record has an owner: the archive refuses both.
    if (!ar.Claim(d))
        throw CArchiveException(CArchiveException::badIndex, "a child the archive did not read");
    InsertChild(d);
}

void CContainer::ReadPatchManager(CArchive& ar) {
    CPatchManager* read = nullptr;
    ar >> read;
    if (!read) return;
    delete patch_manager_;
    patch_manager_ = read;
    patch_manager_->SetContainer(this);
}

void CContainer::ReadOldProgramNames(const CStringArray& names, int32_t current) {
    EnsurePatchManager();
    for (int i = 0; i < names.GetSize(); ++i) patch_manager_->SetProgramName(names[i], i);
    patch_manager_->SetCurrentProgram(current);
}
