/*
 * Forwards program and skin requests to the container, and translates between the skin names the
 * container works with and the list positions its callers use. GetSkin and SetSkin fetch the list
 * anew through GetSkinNames, so a position keeps its meaning only while that list stays the same.
 */
#include "document/container_pseudo_owner.h"

#include "document/CContainer.h"

#include <algorithm>

int container_pseudo_owner::GetCurrentPatch() {
    return container_.GetCurrentPatch();
}

void container_pseudo_owner::SetCurrentPatch(int program) {
    container_.SetCurrentPatch(program);
}

CString container_pseudo_owner::GetPatchName(int program) {
    return container_.GetPatchName(program);
}

CString container_pseudo_owner::GetCurrentPatchName() {
    return container_.GetProgramName();
}

void container_pseudo_owner::SetCurrentPatchName(const CString& name) {
    container_.SetProgramName(name);
}

int container_pseudo_owner::GetSkin() {
    const std::vector<CString> names = GetSkinNames();
    // A skin name missing from the list reads as position 0, just like the first skin.
    const auto at = std::find(names.begin(), names.end(), container_.GetSkinName());
    return at == names.end() ? 0 : static_cast<int>(at - names.begin());
}

void container_pseudo_owner::SetSkin(int position) {
    const std::vector<CString> names = GetSkinNames();
    // As the skin registry answers a position it does not hold.
    const bool held = position >= 0 && position < static_cast<int>(names.size());
    container_.SelectSkinByName(held ? names[static_cast<size_t>(position)] : CString("default"));
}

std::vector<CString> container_pseudo_owner::GetSkinNames() {
    std::vector<CString> names = CContainer::ListSkins();
    // With nothing listed, the container's own skin becomes position 0, so GetSkin finds it there
    // and SetSkin(0) selects it again.
    if (names.empty()) names.push_back(container_.GetSkinName());
    return names;
}
