#pragma once
// Hosted plug-in document modules read from patches the patch tool writes:
// a module folder of their own that the registry's file list names, and
// the module read back as a document of the patch's version.

#include "framework/gui/CBitmap.h"
#include "hosting/Ctl_VST_Plugin.h"
#include "tests/hosting/nested_plugin_fixture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct vst_document_rig {
    vst_document_rig();
    ~vst_document_rig();
    vst_document_rig(const vst_document_rig&) = delete;
    vst_document_rig& operator=(const vst_document_rig&) = delete;

    // Copies the library into the folder (under name, else its own) and
    // puts it on the registry's file list.
    void add_library(const std::string& from, const std::string& name = "");
    // The module the object fields describe, read as the first object of a
    // patch of that version; a second object after it (a plain module) must
    // read whole, so the module read exactly its own bytes.
    std::unique_ptr<Ctl_VST_Plugin> read(const std::string& fields, int version);
    // The module made by the registry with the library loaded and set up.
    std::unique_ptr<Ctl_VST_Plugin> made(const std::string& library);

    module_folder folder;
};

// The module's face as its Paint draws it on black, at its own size.
CBitmap paint_vst_plugin_face(Ctl_VST_Plugin& m);

// Bytes as the patch tool's hex.
std::string hex_of(const uint8_t* data, size_t size);
