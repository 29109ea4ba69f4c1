#include "document/CDocOb.h"
#include "document/document_file_version.h"
#include "engine/ModuleRegistry.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/message_box.h"
#include "tools/patchwriter/patch_writer.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// Low byte first, as the archive stores numbers: 0x8001 becomes 01 80.
void put16(bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(bytes& b, int32_t v) {
    // The cast to unsigned comes before the shift so that a negative value gives its plain bit
    // pattern: -1 becomes four FF bytes.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
// One length byte, then the characters without a terminator. The length is cut to a byte, so a
// text over 255 characters would get a length that does not match its data.
void put_text(bytes& b, const char* s) {
    b.push_back(static_cast<uint8_t>(std::strlen(s)));
    b.insert(b.end(), s, s + std::strlen(s));
}
// A new-class record of CDocOb (schema 1) whose object data follows.
bytes docob_record() {
    bytes b;
    // The tag for a class this archive has not met yet, the schema, then the length of the name.
    // The 6 must match the letters written below, or the reader takes the object data from the
    // wrong place.
    put16(b, 0xFFFF);
    put16(b, 1);
    put16(b, 6);
    for (char c : std::string("CDocOb")) b.push_back(static_cast<uint8_t>(c));
    return b;
}

// A count of 0 in left means the reader took exactly the fields that were stored; the object alone
// would not show a field skipped at the end.
struct read_result {
    std::unique_ptr<CDocOb> ob;
    uint64_t left = 0;
};

// Reads one document object from the bytes as a document of that version.
read_result read_docob(const bytes& data, int version) {
    // The record names its class as text, so the classes have to be registered before ReadObject
    // can make one. Doing it on every read lets each test run alone.
    register_document_classes();
    CMemFile file(data.data(), data.size());
    CArchive ar(&file, CArchive::load);
    // The version holds until the function is left, by return or by exception. A normal exit is
    // also when missing types are reported, so callers count message boxes after this returns.
    document_version_scope scope(version);
    read_result r;
    r.ob.reset(static_cast<CDocOb*>(ar.ReadObject(QV_RUNTIME_CLASS(CDocOb))));
    r.left = ar.GetBytesLeft();
    return r;
}

// Hands out the registry's own pointer, so the tests compare types by identity and not by name.
Module_Info* type_of(const char* id) {
    return ModuleRegistry::Instance().LookupModule(id);
}

} // namespace

// Each gate is tried on both sides: 7 and 8 for the first stored index, 58 and 59 for the end of
// the parent reference, 78 and 79 for the change from index to text.
TEST(DocObArchive, VersionGatesFromHandMadeBytes) {
    ASSERT_NE(type_of("Container"), nullptr);
    struct row {
        int version;
        bool index;  // an int32 legacy index (3: "Container")
        bool id;     // the type id as text
        bool parent; // the old parent reference (null here)
        const char* type;
    } rows[] = {
        {7, false, false, true, nullptr},          {8, true, false, true, "Container"},
        {58, true, false, true, "Container"},      {59, true, false, false, "Container"},
        {78, true, false, false, "Container"},     {79, false, true, false, "Container"},
        {110000, false, true, false, "Container"},
    };
    for (const row& r : rows) {
        bytes b = docob_record();
        // The order is fixed: the type first, in either form, then the parent. Version 8 thus has
        // four index bytes and two parent bytes after the record.
        if (r.index) put32(b, 3);
        if (r.id) put_text(b, "Container");
        // A 16-bit zero tag is how the archive writes a null object.
        if (r.parent) put16(b, 0);
        read_result got = read_docob(b, r.version);
        ASSERT_TRUE(got.ob) << r.version;
        EXPECT_EQ(got.ob->GetModuleType(), r.type ? type_of(r.type) : nullptr) << r.version;
        EXPECT_EQ(got.left, 0u) << "version " << r.version << " left bytes unread";
    }

    // Read at the neighbouring version, the same bytes leave two unread (58
    // bytes at 59) or run short (59 bytes at 58): the gates sit exactly there.
    bytes v58 = docob_record();
    put32(v58, 3);
    put16(v58, 0);
    EXPECT_EQ(read_docob(v58, 59).left, 2u);
    bytes v59 = docob_record();
    put32(v59, 3);
    EXPECT_THROW(read_docob(v59, 58), CArchiveException);
    EXPECT_EQ(document_file_version(), current_document_version); // put back after the throw

    // A negative legacy index leaves the type as it was.
    bytes neg = docob_record();
    // At 78 the type is still an index. The object is newly made and has no type yet, so an
    // unchanged type means null here.
    put32(neg, -1);
    EXPECT_EQ(read_docob(neg, 78).ob->GetModuleType(), nullptr);
}

TEST(DocObArchive, VersionGatesFromPatchToolFixtures) {
    struct row {
        int version;
        const char* fields; // the CDocOb node's own fields
        const char* type;
    } rows[] = {
        {7, R"("old_parent": null)", nullptr},  {8, R"("legacy_index": 3, "old_parent": null)", "Container"},
        {58, R"("legacy_index": 37)", "Pan"},   {59, R"("legacy_index": 3)", "Container"},
        {78, R"("legacy_index": -1)", nullptr}, {79, R"("type": "ADSR")", "ADSR"},
    };
    for (const row& r : rows) {
        // The rows use the same gates through the tool, so its idea of a version's fields must
        // agree with the reader's. The row for 58 names no parent and still reads to the last
        // byte, so the tool writes the null reference itself.
        std::string json = "{\"version\": " + std::to_string(r.version) +
                           R"(, "content": [{"object": {"class": "CDocOb", )" + r.fields + "}}]}";
        bytes b = qv::patch::write_patch(json);
        read_result got = read_docob(b, r.version);
        ASSERT_TRUE(got.ob) << json;
        EXPECT_EQ(got.ob->GetModuleType(), r.type ? type_of(r.type) : nullptr) << json;
        EXPECT_EQ(got.left, 0u) << json;
    }
    // The old parent link refers back to a container read before; it is
    // dropped.
    bytes linked = qv::patch::write_patch(R"({"version": 40, "content": [
        {"object": {"class": "CContainer", "id": "p", "legacy_index": 3}},
        {"object": {"class": "CDocOb", "legacy_index": 37, "old_parent": {"ref": "p"}}}]})");
    // read_docob takes only one object per archive. The child's link is an index into the table of
    // objects this archive has loaded, so both reads must share it, parent first.
    register_document_classes();
    CMemFile file(linked.data(), linked.size());
    CArchive ar(&file, CArchive::load);
    document_version_scope scope(40);
    std::unique_ptr<CObject> parent(ar.ReadObject(QV_RUNTIME_CLASS(CDocOb)));
    std::unique_ptr<CObject> child(ar.ReadObject(QV_RUNTIME_CLASS(CDocOb)));
    EXPECT_EQ(static_cast<CDocOb*>(child.get())->GetModuleType(), type_of("Pan"));
    EXPECT_EQ(static_cast<CDocOb*>(child.get())->GetParent(), nullptr);
    EXPECT_EQ(ar.GetBytesLeft(), 0u);

    // Fields the version does not store are refused by the tool.
    EXPECT_ANY_THROW(qv::patch::write_patch(
        R"({"version": 79, "content": [{"object": {"class": "CDocOb", "legacy_index": 3}}]})"));
    // 59 is the first version without the parent, and even a null one is refused there.
    EXPECT_ANY_THROW(qv::patch::write_patch(
        R"({"version": 59, "content": [{"object": {"class": "CDocOb", "old_parent": null}}]})"));
}

TEST(DocObArchive, UnknownTypesStayLoadedAndAreReportedOnce) {
    // Declared outside the version scope, because the message only appears when that scope ends.
    qv::scoped_capture boxes;
    register_document_classes();
    bytes b;
    // Three objects in one archive: two with the same unknown id, one with a
    // legacy index that names no type (10).
    bytes first = docob_record();
    put_text(first, "No Such Module");
    b.insert(b.end(), first.begin(), first.end());
    // The high bit marks a class tag and the rest is index 1, the place the class took as the
    // first entry of this archive's table. It only resolves if the same CArchive read the first
    // object.
    put16(b, 0x8001); // CDocOb again, by class index
    put_text(b, "No Such Module");
    {
        CMemFile file(b.data(), b.size());
        CArchive ar(&file, CArchive::load);
        document_version_scope scope(95000);
        std::unique_ptr<CObject> a(ar.ReadObject(QV_RUNTIME_CLASS(CDocOb)));
        std::unique_ptr<CObject> c(ar.ReadObject(QV_RUNTIME_CLASS(CDocOb)));
        ASSERT_TRUE(a && c);
        auto* d = static_cast<CDocOb*>(a.get());
        EXPECT_EQ(d->GetModuleType(), nullptr);
        EXPECT_EQ(d->GetTypeFlags(), 0);
        d->OpenHelp();       // copes with no type
        d->OpenProperties(); // no document either
        // Two objects with the same unknown id leave a single name, already while the scope is
        // open.
        EXPECT_EQ(scope.missing_module_types().size(), 1u);
    }
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_NE(boxes.sink.last_text().Find("\"No Such Module\""), -1);

    bytes legacy = docob_record();
    put32(legacy, 10);
    boxes.sink.clear();
    EXPECT_EQ(read_docob(legacy, 60).ob->GetModuleType(), nullptr);
    ASSERT_EQ(boxes.sink.count(), 1u);
    // A legacy file holds no text id to quote, so the message uses a name made from the index: 10
    // becomes BI10.
    EXPECT_NE(boxes.sink.last_text().Find("\"BI10\""), -1);

    // A failed load reports the archive error, not the types.
    boxes.sink.clear();
    bytes cut = docob_record();
    put_text(cut, "No Such Module");
    // The length byte still says 14 but only 11 characters remain, so the read runs out inside the
    // text.
    cut.resize(cut.size() - 3);
    EXPECT_THROW(read_docob(cut, 95000), CArchiveException);
    EXPECT_EQ(boxes.sink.count(), 0u);
}

TEST(DocObArchive, StoringIsRefused) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    CDocOb ob;
    EXPECT_THROW(ob.Serialize(ar), CArchiveException);
}

namespace {

struct fake_app : application_services {
    std::vector<CDocOb*> idle;
    std::vector<CString> help;
    void AddIdleClient(CDocOb* ob) override {
        // A repeated request keeps one entry, so a test can compare idle with an exact list.
        if (std::find(idle.begin(), idle.end(), ob) == idle.end()) idle.push_back(ob);
    }
    void RemoveIdleClient(CDocOb* ob) override {
        idle.erase(std::remove(idle.begin(), idle.end(), ob), idle.end());
    }
    void ShowHelp(const CString& page) override { help.push_back(page); }
};

struct fake_document : document_services {
    int modified = 0;
    std::vector<CString> views;
    fake_app app;
    void SetModifiedFlag() override { ++modified; }
    void OpenView(CDocOb*, int kind, const CString& caption) override {
        // Kind and caption go into one string, such as 512:Loose, so one comparison covers both.
        views.push_back(CString::Formatted("%d:", kind) + caption);
    }
    application_services* GetApplication() override { return &app; }
};

// Holds children the way a container does, as far as document objects ask.
struct fake_container : CDocOb, doc_parent {
    fake_document* doc = nullptr;
    std::vector<CDocOb*> children;
    int removed = 0;
    explicit fake_container(Module_Info* type = nullptr) : CDocOb(type) {}
    // Links both ways without taking ownership. SetParent(nullptr) on its own leaves the raw
    // pointer in children; only RemoveChild clears both sides.
    void adopt(CDocOb* c) {
        children.push_back(c);
        c->SetParent(this);
    }
    CDocOb* ParentObject() override { return this; }
    void RemoveChild(CDocOb* c) override {
        ++removed;
        // Listeners are told first, while the object is still in children and still has its
        // parent; the links are cut afterwards.
        c->NotifyUntilDetached(NOTIFY_LEAVING);
        children.erase(std::remove(children.begin(), children.end(), c), children.end());
        c->SetParent(nullptr);
    }
    document_services* GetDocument() override { return doc; }
    void SelectAllExcept(bool state, CDocOb* except) override {
        // The false asks for a plain change. An exclusive one comes back to this method through
        // the parent, so passing true would start the round again.
        for (CDocOb* c : children)
            if (c != except) c->SetSelected(state, false);
    }
};

struct selection_log : Notifiable {
    std::vector<std::pair<int, intptr_t>> heard;
    void OnNotify(Notifier* sender, int code, intptr_t datum) override {
        heard.emplace_back(code, datum);
        // Detaches from inside the sender's own notification, so the sender must allow its
        // listener list to shrink while it is calling out.
        if (code == NOTIFY_DESTROYED || code == NOTIFY_LEAVING) sender->RemoveListener(this);
    }
};

struct titled : CDocOb {
    CString title;
    using CDocOb::CDocOb;
    CString GetTitle() const override { return title; }
};

} // namespace

TEST(DocOb, ExclusiveSelectionLeavesExactlyOne) {
    fake_container box;
    selection_log la, lb, lc; // outlive the objects they listen to
    CDocOb a, b, c;
    for (auto [ob, l] : {std::pair{&a, &la}, std::pair{&b, &lb}, std::pair{&c, &lc}}) {
        box.adopt(ob);
        // Selected before the listener is added, so the logs start empty and hold only what the
        // exclusive selection causes.
        ob->SetSelected(true, false);
        ob->AddListener(l);
    }
    b.SetSelected(true, true);
    EXPECT_FALSE(a.IsSelected());
    EXPECT_TRUE(b.IsSelected());
    EXPECT_FALSE(c.IsSelected());
    using heard = std::vector<std::pair<int, intptr_t>>;
    EXPECT_EQ(la.heard, (heard{{NOTIFY_SELECTION, 0}}));
    EXPECT_TRUE(lb.heard.empty()); // unchanged: no notification
    EXPECT_EQ(lc.heard, (heard{{NOTIFY_SELECTION, 0}}));
    for (auto* ob : {&a, &b, &c}) ob->SetParent(nullptr);
}

TEST(DocOb, HelpPropertiesAndCommands) {
    fake_document doc;
    fake_container box;
    box.doc = &doc;
    Module_Info* sw = type_of("Switch (1->Many)");
    ASSERT_NE(sw, nullptr);
    titled ob(sw);
    box.adopt(&ob);

    ob.DoCommand(nullptr, CMD_OPEN_HELP);
    ASSERT_EQ(doc.app.help.size(), 1u);
    // The page name comes from the type's name: the space and the > turn into underscores, while
    // the brackets and the minus stay.
    EXPECT_EQ(doc.app.help[0], "mdl_Switch_(1-_Many).htm");

    ob.title = "Router";
    ob.DoCommand(nullptr, CMD_OPEN_PROPERTIES);
    ob.title = "Switch (1->Many)";
    ob.OpenProperties();
    titled untyped;
    untyped.title = "Loose";
    box.adopt(&untyped);
    untyped.OpenProperties();
    untyped.OpenHelp();
    // A title that differs from the type's name is added in quotes, an equal one is not repeated,
    // and an object without a type shows its title alone.
    EXPECT_EQ(doc.views,
              (std::vector<CString>{"512:Switch (1->Many) 'Router'", "512:Switch (1->Many)", "512:Loose"}));
    EXPECT_EQ(doc.app.help.size(), 1u);
    ob.DoCommand(nullptr, 34917); // not ours: nothing
    EXPECT_EQ(doc.views.size(), 3u);

    EXPECT_EQ(ob.GetTypeFlags(), sw->GetFlags());
    EXPECT_EQ(ob.GetDocument(), &doc);
    ob.SetParent(nullptr);
    untyped.SetParent(nullptr);
}

TEST(DocOb, DeleteLeavesTheContainerAndMarksTheDocument) {
    fake_document doc;
    fake_container box;
    box.doc = &doc;
    // On the heap because Delete destroys the object. After that call ob dangles, so the checks
    // use only the container, the document, the log and the handle.
    auto* ob = new CDocOb(type_of("Container"));
    box.adopt(ob);
    selection_log l;
    ob->AddListener(&l);
    qv::msg_handle h = ob->get_handle();
    EXPECT_EQ(ui_msg_target_from_handle(h), static_cast<ui_msg_target*>(ob));
    ob->Delete();
    EXPECT_EQ(box.removed, 1);
    EXPECT_TRUE(box.children.empty());
    EXPECT_EQ(doc.modified, 1);
    // Only the leaving code is heard, since the log detaches on it before the object is destroyed.
    EXPECT_EQ(l.heard, (std::vector<std::pair<int, intptr_t>>{{NOTIFY_LEAVING, 0}}));
    EXPECT_EQ(ui_msg_target_from_handle(h), nullptr); // the handle went with it

    // A detached object: destroyed all the same, nothing to mark.
    auto* loose = new CDocOb;
    loose->MarkDocumentModified();
    loose->Delete();
    EXPECT_EQ(doc.modified, 1);
}

TEST(DocOb, IdleCallsNeedADocumentAndEndWithTheObject) {
    fake_document doc;
    fake_container box;
    box.doc = &doc;
    CDocOb loose;
    loose.RequestIdleCalls(); // no document: nothing
    {
        CDocOb ob;
        box.adopt(&ob);
        ob.RequestIdleCalls();
        EXPECT_EQ(doc.app.idle, (std::vector<CDocOb*>{&ob}));
        ob.CancelIdleCalls();
        EXPECT_TRUE(doc.app.idle.empty());
        ob.RequestIdleCalls();
        // The parent goes while the idle request still stands, so the application can no longer be
        // reached through it when the object is destroyed; the entry must vanish all the same.
        ob.SetParent(nullptr);
    }
    // The application never keeps an object that is gone.
    EXPECT_TRUE(doc.app.idle.empty());
}

TEST(DocOb, MixedInPartsAreEmpty) {
    fake_container box;
    CDocOb ob;
    box.adopt(&ob);
    EXPECT_EQ(ob.FindParameter("Program", false), nullptr);
    feature_description d;
    EXPECT_FALSE(ob.GetFeature(0, d));
    EXPECT_EQ(ob.GetPatchManager(), nullptr);
    EXPECT_FALSE(ob.IsInCopySelection(&box));
    ob.SetSelected(true, false);
    // It takes both being selected and being asked about its own parent: unselected gave false
    // above, and another container gives false below.
    EXPECT_TRUE(ob.IsInCopySelection(&box));
    EXPECT_FALSE(ob.IsInCopySelection(&ob));
    EXPECT_EQ(ob.GetViewRect(VIEW_PANEL), CRect());
    EXPECT_EQ(CDocOb::CreateModuleByName("No Such Module"), nullptr);
    ob.SetParent(nullptr);
}
