// Feeds arbitrary bytes to the document reader as modules, plugs and wires
// (the panel modules' too: panel objects, groups, tab boxes; and hosted
// plug-in modules, whose libraries are on no file list here):
// the first four bytes are the document version, the rest a sequence of
// objects. What was read is then set up and deleted the way a container
// does it (a failed read frees what it made itself). Whatever the bytes
// say (wires without ends, plugs listed by the wrong module or twice, twins
// that do not point back, loops of pass-through plugs), nothing may leak,
// crash or touch freed memory.
#include "document/CContainer.h"
#include "document/CDocOb.h"
#include "document/CLine2.h"
#include "document/CUG.h"
#include "document/document_file_version.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/message_box.h"
#include "hosting/hosting_bindings.h"
#include "panel_modules/panel_module_bindings.h"

// The test module types are compiled in here: fuzz targets link no test
// fixtures.
#include "tests/document/plugs_fixture.cpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct quiet_sink : qv::message_sink {
    int show(const CString&, const CString&, unsigned flags) override { return qv::default_button(flags); }
};

// Holds document objects as a container holds its children.
struct holder : doc_parent {
    std::vector<CDocOb*> children;
    CDocOb* ParentObject() override { return nullptr; }
    void RemoveChild(CDocOb* child) override {
        child->NotifyUntilDetached(NOTIFY_LEAVING);
        children.erase(std::remove(children.begin(), children.end(), child), children.end());
    }
    ~holder() {
        while (!children.empty()) {
            CDocOb* last = children.back();
            children.pop_back();
            delete last;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static quiet_sink sink;
    static const bool ready =
        (plug_test::register_test_types(), register_panel_module_classes(), register_hosting_classes(),
         qv::set_message_sink(&sink), true);
    (void)ready;
    if (size < 4) return 0;
    int32_t version = 0;
    std::memcpy(&version, data, 4);
    version = std::clamp(version, 0, current_document_version);

    std::vector<CObject*> read;
    {
        CMemFile f(data + 4, size - 4);
        CArchive ar(&f, CArchive::load);
        document_version_scope scope(version);
        try {
            while (ar.GetBytesLeft() > 0) read.push_back(ar.ReadObject(nullptr));
            for (CObject* o : ar.TakeUnclaimed()) read.push_back(o);
        } catch (const CArchiveException&) {
        }
    }
    // Document objects become children, set up last first as a container
    // does (a wire that lost an end deletes itself) and deleted last first;
    // the rest is freed after them, as the loader frees what nobody claimed.
    std::vector<CObject*> others;
    {
        holder box;
        for (CObject* o : read) {
            if (!o) continue;
            if (auto* d = dynamic_cast<CDocOb*>(o)) {
                // A top-level reference to an object a container read holds
                // already stays that container's child, as it would in a
                // document with one top object.
                const bool held = std::any_of(read.begin(), read.end(), [d](CObject* c) {
                    auto* box_of = dynamic_cast<CContainer*>(c);
                    if (!box_of || box_of == d) return false;
                    const auto& kids = box_of->GetChildren();
                    return std::find(kids.begin(), kids.end(), d) != kids.end();
                });
                if (held || std::find(box.children.begin(), box.children.end(), d) != box.children.end()) continue;
                box.children.push_back(d);
                d->SetParentRecursive(&box);
            } else {
                others.push_back(o);
            }
        }
        const std::vector<CDocOb*> children = box.children;
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (std::find(box.children.begin(), box.children.end(), *it) != box.children.end())
                (*it)->Setup(true);
        }
        for (CDocOb* d : box.children) {
            auto* m = dynamic_cast<CUG*>(d);
            if (!m) continue;
            m->GetParameterSummary("{AUTO}");
            for (CPlug2* p : m->GetPlugs()) {
                p->GetEnumList();
                p->IsVisible();
                p->CountLiveLines();
            }
        }
    }
    for (auto it = others.rbegin(); it != others.rend(); ++it) delete *it;
    return 0;
}
