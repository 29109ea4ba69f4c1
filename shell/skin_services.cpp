/*
 * Gives documents and containers callbacks into the one SkinRegistry, then points that registry at
 * a folder and scans it. The callbacks stay installed when no folder is found.
 */
#include "shell/skin_services.h"

#include "document/CContainer.h"
#include "framework/os.h"
#include "panel/SkinRegistry.h"
#include "shell/CCorvaluneDocBase.h"

CString skins_folder_beside(const CString& library_folder) {
    if (library_folder.IsEmpty()) return {};
    const CString folder = library_folder + "skins\\";
    return qv::file_is_directory(folder) ? folder : CString();
}

void install_skin_services(const CString& library_folder) {
    CCorvaluneDocBase::SetSkinBlockReader([](CArchive& ar) { SkinRegistry::Instance().LoadSkins(ar); });
    CContainer::SetSkinFinder([](const CString& name) { return SkinRegistry::Instance().FindSkin(name); });
    CContainer::SetSkinLister([] { return SkinRegistry::Instance().GetSkinNames(); });
    const CString folder = skins_folder_beside(library_folder);
    if (folder.IsEmpty()) return;
    SkinRegistry::Instance().SetSkinsFolder(folder);
    SkinRegistry::Instance().ScanSkinFolder();
}
