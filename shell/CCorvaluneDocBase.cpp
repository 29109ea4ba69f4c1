/*
 * Reads a patch document from an archive and owns the container tree that results. LoadFromArchive
 * takes the version word, lets read_header take the settings in stored order, then reads the root
 * object and hands it to set_root, the one place where a root is replaced and the old one deleted.
 * After that the root gets its document, its parents and its set-up, in that order.
 * RestoreSnapshot follows the same path without a header. loaded_ is false during both reads, and
 * version_ returns to newest_version once a load ends, well or badly.
 */
#include "shell/CCorvaluneDocBase.h"

#include "document/CDocOb.h"
#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/CObList.h"
#include "framework/message_box.h"
#include "hosting/Ctl_VST_Plugin.h"
#include "shell/CCorvaluneAppBase.h"
#include "shell/imbedded_file.h"
#include "shell/patch_container.h"
#include "shell/vi_OnFileUpdate.h"

#include <algorithm>

namespace {
CCorvaluneDocBase::skin_block_reader read_skin_block = nullptr;

CString read_text(CArchive& ar) {
    CString s;
    ar >> s;
    return s;
}

int32_t read_int(CArchive& ar) {
    int32_t v = 0;
    ar >> v;
    return v;
}

// Deletes the objects of a list it owns unless they were taken out.
struct owned_list {
    CObList list;
    ~owned_list() {
        while (!list.IsEmpty()) delete list.RemoveHead();
    }
};
} // namespace

CCorvaluneDocBase::CCorvaluneDocBase(CCorvaluneAppBase* app) : app_(app) {}

// The root goes through set_root, which calls the application when there is a root, so a non-null
// app must outlive the document.
CCorvaluneDocBase::~CCorvaluneDocBase() {
    set_root(nullptr);
}

void CCorvaluneDocBase::SetSkinBlockReader(skin_block_reader read) {
    read_skin_block = read;
}

application_services* CCorvaluneDocBase::GetApplication() {
    return app_;
}

void CCorvaluneDocBase::SetText1(const CString& text) {
    // An equal text returns before SetModified, so writing the same value again does not mark the
    // document.
    if (text == text1_) return;
    text1_ = text;
    SetModified(true);
}

void CCorvaluneDocBase::set_root(patch_container* root) {
    if (root_ && root_ != root) {
        // The application is told before the delete, while the old pointer is still valid. Passing
        // the current root again skips both steps, otherwise the document would keep a deleted
        // object.
        if (app_) app_->OnRootContainerDeleted(root_);
        delete root_->AsDocOb();
    }
    root_ = root;
}

void CCorvaluneDocBase::OnFileUpdate() {
    if (!root_) return;
    vi_OnFileUpdate visit;
    visit.VisitDocOb(root_->AsDocOb());
}

void CCorvaluneDocBase::DeleteRootContainer() {
    // The engine stops before its container is deleted, so it is not running on objects that are
    // going away.
    if (app_) app_->StopEngine();
    set_root(nullptr);
    SetModified(false);
}

bool CCorvaluneDocBase::CreateRootContainer() {
    CDocOb* ob = ModuleRegistry::Instance().CreateDocObject("Container");
    auto* root = dynamic_cast<patch_container*>(ob);
    if (!root) {
        // The registry may give null or an object of another type. Both end here, and the current
        // root stays because set_root has not been called yet.
        delete ob;
        return false;
    }
    set_root(root);
    root->SetDocument(this);
    ob->SetTitle("Main");
    // False sets the container up as new; the two reading paths pass true.
    ob->Setup(false);
    loaded_ = true;
    SetModified(false);
    return true;
}

bool CCorvaluneDocBase::SaveSnapshot(CFile& file) {
    if (!root_) return false;
    try {
        file.SeekToBegin();
        CArchive ar(&file, CArchive::store, 4096);
        root_->AsDocOb()->Serialize(ar);
        // Closing inside the try matters: the last buffered bytes are written here, and a failure
        // in that write must also end as false.
        ar.Close();
        return true;
    } catch (const CArchiveException&) {
        // Nothing reached the file: the archive's buffer is dropped unwritten.
        return false;
    } catch (const CFileException&) {
        return false;
    }
}

bool CCorvaluneDocBase::RestoreSnapshot(CFile& file) {
    if (!root_) return false;
    // Marks the document as not loaded. Each early return below puts the former mark back through
    // the destructor; only done() makes it true.
    loading_scope loading(loaded_);
    CObject* read = nullptr;
    try {
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load, 4096);
        // A snapshot has no version word of its own, so its objects are read as newest_version.
        document_version_scope scope(newest_version);
        read = ar.ReadObject(nullptr);
    } catch (const CArchiveException&) {
        return false;
    } catch (const CFileException&) {
        return false;
    }
    auto* root = dynamic_cast<patch_container*>(read);
    if (!root) {
        delete read;
        return false;
    }
    // The old root is replaced only after the new one has been read and its type checked, so the
    // failures above leave the patch as it was.
    set_root(root);
    root->SetDocument(this);
    root->AsDocOb()->SetParentRecursive(nullptr);
    root->AsDocOb()->Setup(true);
    // Views would be reopened here; the plug-in opens none.
    loading.done();
    return true;
}

patch_container* CCorvaluneDocBase::GetTopModule() const {
    if (!root_) return nullptr;
    for (int i = 0; i < root_->GetModuleCount(); ++i) {
        // Modules that are not containers give null here and are passed over.
        auto* c = dynamic_cast<patch_container*>(root_->GetModule(i));
        if (c && !c->IsSwitchedOff()) return c;
    }
    return nullptr;
}

// Fields have no tags or lengths, so each one present in version v must be read even when its
// value is dropped or keep is set. Skipping a read would shift everything after it, the root
// container included.
void CCorvaluneDocBase::read_header(CArchive& ar, int v, bool keep, bool& files_kept) {
    if (v > 82) {
        // Files the application leaves in the list are deleted at the end of this block.
        // files_kept stays false without an application, so the caller then has nothing to take
        // back.
        owned_list files;
        files.list.LoadOwned(ar, imbedded_file::ThisClass());
        if (app_) files_kept = app_->ExtractEmbeddedFiles(files.list);
    }
    if (v > 15 && v < 49) read_text(ar);
    if (v > 20 && v < 48) {
        uint8_t block[60];
        for (int i = 0; i < 3; ++i) ar.Read(block, sizeof block);
    }
    CString text = read_text(ar);
    if (!keep) text1_ = text;
    if (v > 8) {
        const bool on = read_int(ar) != 0;
        if (!keep) option_ = on;
    }
    if (v > 19 && v < 94960) read_int(ar);
    if (v > 44) {
        const bool on = read_int(ar) != 0;
        if (!keep) {
            host_flag_ = on;
            // Nested plug-ins ask for it through their host calls.
            Ctl_VST_Plugin::SetLoadFromCopy(on);
        }
    }
    if (v > 55) {
        unique_id_ = read_text(ar);
        if (v > 61) {
            text = read_text(ar);
            if (!keep) text2_ = text;
        }
        option2_ = false;
        about_.Empty();
        if (v > 57) {
            option2_ = read_int(ar) != 0;
            about_ = read_text(ar);
        }
        // Versions 56 to 63 have no such field and count as true.
        can_mono_ = v > 63 ? read_int(ar) != 0 : true;
        if (v > 56) {
            const int32_t w = read_int(ar);
            const int32_t h = read_int(ar);
            // Damaged sizes are limited, not refused: -5 becomes 0 and 40000 becomes 32767.
            panel_width_ = std::clamp(w, 0, static_cast<int32_t>(max_panel_size));
            panel_height_ = std::clamp(h, 0, static_cast<int32_t>(max_panel_size));
        }
        flags_ = 0;
        // Stands for versions 56 to 68, which store no program count. Version 60, for example,
        // reads id, option byte 2, about text, width, height and the skins word, and ends with 16
        // programs and flags 0.
        int32_t programs = 16;
        if (v > 68) {
            flags_ = read_int(ar);
            programs = read_int(ar);
            if (v > 70) {
                vendor_ = read_text(ar);
                if (v > 85) {
                    text = read_text(ar);
                    if (!keep) text5_ = text;
                }
            }
            if (v < 94400) read_text(ar);
            text = read_text(ar);
            if (!keep) product_ = text;
        }
        // A stored count of 0 becomes 1 and 500 becomes 128, so there is at least one program.
        program_count_ = std::clamp(programs, 1, static_cast<int32_t>(max_programs));
        skins_stored_ = read_int(ar);
        if (skins_stored_ != 0) {
            // The root container follows the skin block, so without a reader for the block it
            // cannot be reached and the load has to fail.
            if (!read_skin_block)
                throw CArchiveException(CArchiveException::badClass,
                                        "the patch stores skins, which this build "
                                        "cannot read");
            read_skin_block(ar);
        }
    } else {
        // Versions up to 55 store none of these, so they are reset here; otherwise values from an
        // earlier load would remain.
        unique_id_.Empty();
        option2_ = false;
        can_mono_ = true;
        about_.Empty();
        flags_ = 0;
        program_count_ = 16;
    }
    if (v > 95272) {
        uint8_t unused = 0;
        ar >> unused;
    }
}

bool CCorvaluneDocBase::LoadFromArchive(CArchive& ar, bool keep) {
    if (!ar.IsLoading()) throw CArchiveException(CArchiveException::writeOnly, "documents are only read");
    int32_t v = 0;
    ar >> v;
    version_ = v;
    if (v > newest_version) {
        // The version word counts hundredths: 120000 is shown as V1200.00.
        const float shown = static_cast<float>(v) * 0.01f;
        qv::message_box(
            CString::Formatted("Load Cancelled.  File created by a newer version of Corvalune (V%.2f). "
                               "See Corvalune web site for latest version.",
                               static_cast<double>(shown)),
            "Corvalune", qv::MB_ICONINFORMATION);
        version_ = newest_version;
        // Returns before the loading mark or the root is touched, so a root from before stays in
        // place.
        return false;
    }

    loading_scope loading(loaded_);
    bool files_kept = false;
    CObject* read = nullptr;
    try {
        // Holds v for the objects while they are read, because their stored layout depends on it
        // too.
        document_version_scope scope(v);
        read_header(ar, v, keep, files_kept);
        read = ar.ReadObject(nullptr);
        // A null object is accepted and leaves the document without a root, yet the load still
        // answers true. Callers that need a patch must check GetRootContainer.
        auto* root = dynamic_cast<patch_container*>(read);
        if (read && !root)
            throw CArchiveException(CArchiveException::badClass, "the patch's root is not a container");
        if (v > 10 && v < 16) read_text(ar);
        set_root(root);
        // set_root owns the object now. Clearing the pointer keeps the catch block from deleting
        // it a second time if a later step throws.
        read = nullptr;
        // Objects met only as references (stray wires, twins no module
        // owns, children that are not modules) belong to nobody: without
        // this every instance would keep them until the process ends.
        ar.DeleteUnclaimed();
    } catch (...) {
        delete read;
        version_ = newest_version;
        // Files are taken back only if this load handed them over.
        if (files_kept && app_) app_->DiscardEmbeddedFiles();
        throw;
    }

    if (root_) {
        root_->SetDocument(this);
        root_->AsDocOb()->SetParentRecursive(nullptr);
        root_->AsDocOb()->Setup(true);
    }
    version_ = newest_version;
    loading.done();
    SetModified(false);
    return true;
}
