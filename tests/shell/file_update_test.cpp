// Module files changed on disk: the folder watcher's report becomes the
// application's message 32771 in the next pump, and the document hands
// every object of the patch, sub-containers' too, its OnFileUpdate.
#include "tests/shell/shell_fixture.h"

#include "document/CContainer.h"
#include "engine/ModuleRegistry.h"
#include "shell/CCorvaluneAppBase.h"
#include "shell/CCorvaluneDocBase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

// A document object that counts its file updates by name.
struct update_counter : CDocOb {
    update_counter(std::map<std::string, int>& calls, std::string name) : calls_(calls), name_(std::move(name)) {}
    void OnFileUpdate() override { ++calls_[name_]; }
    std::map<std::string, int>& calls_;
    std::string name_;
};

// Its watcher scans every millisecond.
struct watched_app : CCorvaluneAppBase {
    watched_app() : CCorvaluneAppBase(1, 0) {}
    CCorvaluneDocBase* GetDocument() override { return doc; }
    CCorvaluneDocBase* doc = nullptr;
};

// A root "Container" holding a counter and a sub-container, which holds
// another sub-container with a counter of its own.
struct nested_document {
    explicit nested_document(watched_app& app) : doc(&app) {
        app.doc = &doc;
        EXPECT_TRUE(doc.CreateRootContainer());
        root = dynamic_cast<CContainer*>(doc.GetRootContainer()->AsDocOb());
        CContainer* sub = add_container(root);
        CContainer* inner = add_container(sub);
        root->AddChild(new update_counter(calls, "top"));
        inner->AddChild(new update_counter(calls, "nested"));
    }
    static CContainer* add_container(CContainer* in) {
        auto* c = dynamic_cast<CContainer*>(ModuleRegistry::Instance().CreateDocObject("Container"));
        in->AddChild(c);
        return c;
    }
    std::map<std::string, int> calls;
    CCorvaluneDocBase doc;
    CContainer* root = nullptr;
};

} // namespace

TEST(FileUpdate, TheMarkIsTakenByTheNextPumpAndReachesNestedObjectsOnce) {
    watched_app app;
    nested_document d(app);
    ASSERT_NE(d.root, nullptr);
    app.PumpMessages();
    EXPECT_TRUE(d.calls.empty()) << "no mark, no update";
    app.MarkFilesChanged();
    app.MarkFilesChanged(); // two reports before a pump are one message
    app.PumpMessages();
    EXPECT_EQ(d.calls, (std::map<std::string, int>{{"nested", 1}, {"top", 1}}));
    app.PumpMessages();
    EXPECT_EQ(d.calls["top"], 1) << "taken once";
    app.doc = nullptr;
}

TEST(FileUpdateThreads, ARewrittenLibraryInAWatchedFolderUpdatesTheDocumentThroughThePump) {
    scratch_folder folder;
    const std::string library = folder.file("effect.so");
    std::ofstream(library) << "one";
    set_write_time(library, -100); // before the watcher starts
    {
        watched_app app;
        nested_document d(app);
        FileWatcher& w = app.GetFileWatcher();
        auto scans = [&](int more) {
            const int until = w.ScansFinished() + more;
            while (w.ScansFinished() < until) std::this_thread::yield();
        };
        w.Start(folder.path.string().c_str());
        scans(1);
        set_write_time(library, -50);
        scans(2);
        EXPECT_TRUE(d.calls.empty()) << "only the pump calls the document";
        app.PumpMessages();
        EXPECT_EQ(d.calls, (std::map<std::string, int>{{"nested", 1}, {"top", 1}}));
        app.doc = nullptr;
    } // the application stops the watcher it owns while the thread scans
}
