#pragma once
// What a container's "Skin", "Program" and "Program Name" pseudo-parameters
// read and change: the container's programs and skin. A part of the
// container (it cannot answer both its own GetSkin and this one). UI thread
// only.

#include "document/parameter_cug_xtra.h"

class CContainer;

class container_pseudo_owner final : public cug_xtra_owner {
public:
    explicit container_pseudo_owner(CContainer& container) : container_(container) {}

    int GetCurrentPatch() override;
    void SetCurrentPatch(int program) override;
    CString GetPatchName(int program) override;
    CString GetCurrentPatchName() override;
    void SetCurrentPatchName(const CString& name) override;
    // The position of the container's skin among the skins the container
    // can find (CContainer::SetSkinLister); without a list, its own skin is
    // the only one. A position outside the list selects "default".
    int GetSkin() override;
    void SetSkin(int position) override;
    std::vector<CString> GetSkinNames() override;

private:
    CContainer& container_;
};
