/*
 * Gives tests hosted plug-in modules by two routes, read from a written patch or made by the
 * registry, and paints their faces off screen. Both routes go through the one process-wide module
 * registry, which the rig points at its own folder while it lives. A library has to be on the
 * registry's list before a module names it, so tests add it first. Rigs should live one after
 * another, since the end of one resets the folder for all.
 */
#include "tests/hosting/ctl_vst_plugin_fixture.h"

#include "document/CDocOb.h"
#include "document/CUG.h"
#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/gui/CDC.h"
#include "hosting/hosting_bindings.h"
#include "panel/CPaintObject.h"
#include "tools/patchwriter/patch_writer.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <stdexcept>

vst_document_rig::vst_document_rig() {
    // A static initializer runs once per process, so later rigs skip the registration and only set
    // their folder.
    static const bool registered = [] {
        register_document_classes();
        register_hosting_classes();
        bind_hosting_modules(ModuleRegistry::Instance());
        return true;
    }();
    (void)registered;
    ModuleRegistry::Instance().SetLibraryFolder(folder.path.string().c_str());
}

// The body runs before the folder member is destroyed, so the registry drops its entries first.
vst_document_rig::~vst_document_rig() {
    ModuleRegistry& r = ModuleRegistry::Instance();
    r.RemoveFilesByExtension(".so");
    r.RemoveFilesByExtension("dll");
    r.SetLibraryFolder(CString());
}

void vst_document_rig::add_library(const std::string& from, const std::string& name) {
    const std::string to = folder.add(from, name);
    const std::string file = std::filesystem::path(to).filename().string();
    ModuleRegistry::Instance().LoadModuleFile(CString(), file.c_str(), to.c_str());
}

// The version goes both into the JSON and into the scope, so writer and reader agree on the
// layout.
std::unique_ptr<Ctl_VST_Plugin> vst_document_rig::read(const std::string& fields, int version) {
    const std::string json = "{\"version\": " + std::to_string(version) +
                             ", \"content\": [{\"object\": {\"class\": \"Ctl_VST_Plugin\", " + fields +
                             "}}, {\"object\": {\"class\": \"CUG\", \"title\": \"after\"}}]}";
    std::vector<uint8_t> bytes = qv::patch::write_patch(json);
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    document_version_scope scope(version);
    std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
    std::unique_ptr<CObject> second(ar.ReadObject(nullptr));
    auto* after = dynamic_cast<CUG*>(second.get());
    // One byte too few or too many in the first read would shift the second object or leave bytes
    // over.
    if (!after || after->GetTitle() != "after" || ar.GetBytesLeft() != 0)
        throw std::runtime_error("the module did not read its own bytes exactly");
    auto* module = dynamic_cast<Ctl_VST_Plugin*>(first.get());
    if (!module) throw std::runtime_error("not a hosted plug-in module");
    // Given up only after the cast succeeded; on a throw above, the pointer still deletes the
    // object.
    first.release();
    return std::unique_ptr<Ctl_VST_Plugin>(module);
}

std::unique_ptr<Ctl_VST_Plugin> vst_document_rig::made(const std::string& library) {
    add_library(library);
    std::unique_ptr<CDocOb> ob(ModuleRegistry::Instance().CreateDocObject("VST Plugin"));
    auto* module = dynamic_cast<Ctl_VST_Plugin*>(ob.get());
    if (!module) throw std::runtime_error("\"VST Plugin\" makes no hosted plug-in module");
    ob.release();
    std::unique_ptr<Ctl_VST_Plugin> m(module);
    m->ReloadPlugin(std::filesystem::path(library).filename().string().c_str(), 0);
    m->Setup(true);
    return m;
}

// High half first: 0xA7 gives 10 and 7, hence "a7".
std::string hex_of(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

CBitmap paint_vst_plugin_face(Ctl_VST_Plugin& m) {
    const CSize size = m.GetSize();
    CBitmap picture;
    EXPECT_TRUE(picture.CreateSection(size.cx, size.cy));
    CDC dc;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    dc.SelectObject(&picture);
    dc.FillSolidRect(CRect(0, 0, size.cx, size.cy), RGB(0, 0, 0));
    CPaintObject widget;
    widget.SetRect(CRect(0, 0, size.cx, size.cy));
    m.Paint(&widget, &dc);
    // Takes the bitmap out of the context before it is returned.
    dc.SelectObject(static_cast<CBitmap*>(nullptr));
    return picture;
}
