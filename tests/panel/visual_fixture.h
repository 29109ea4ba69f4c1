#pragma once
// Small visual objects for the tree's tests: a windowless object with a
// child list that logs what reaches it, a windowless root that records the
// areas it is asked to repaint, and a document object with one rect per
// view kind that logs its commands.

#include "document/CDocOb.h"
#include "framework/gui/CDC.h"
#include "panel/CPaintObject.h"
#include "panel/CVisualWnd.h"

#include <map>
#include <string>
#include <vector>

namespace visual_test {

using event_log = std::vector<std::string>;

struct doc_double : document_services {
    int modified = 0;
    void SetModifiedFlag() override { ++modified; }
    void OpenView(CDocOb*, int, const CString&) override {}
    application_services* GetApplication() override { return nullptr; }
};

// A shown document object.
struct shown_doc : CDocOb {
    std::map<int, CRect> rects;
    event_log* log = nullptr;
    document_services* doc = nullptr;
    CRect GetRect(int kind) override { return rects[kind]; }
    void SetRect(int kind, const CRect& r) override { rects[kind] = r; }
    document_services* GetDocument() override { return doc; }
    void DoCommand(CVisualOb*, int id) override {
        if (log) log->push_back("doc command " + std::to_string(id));
    }
    void AddContextMenuItems(CMenu* menu) override;
};

// A windowless object with children; paints a filled rect (opaque) or mixes
// its colour half into what is below by writing the surface directly, as
// skin blitters do.
struct dummy : CPaintObject {
    enum class look { none, opaque, blended };

    explicit dummy(std::string name_, event_log* log_ = nullptr, CDocOb* shown = nullptr)
        : CPaintObject(shown), name(std::move(name_)), log(log_) {}
    ~dummy() override {
        Close();
        DeleteOwnedChildren(); // of one never opened too
        if (log) log->push_back(name + " deleted");
    }

    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_list(children); }
    bool AcceptsMouse() override { return mouse; }
    int GetLayer() override { return layer; }
    int GetGridSize() override { return grid; }
    CString GetToolTipText() override { return tip.empty() ? CVisualOb::GetToolTipText() : CString(tip.c_str()); }
    void Paint(CDC* dc) override;
    void OnPaintLButtonDown(unsigned flags, int x, int y) override;
    void OnPaintLButtonUp(unsigned flags, int x, int y) override;
    void OnPaintMouseMove(unsigned flags, int x, int y) override;
    void OnPaintLButtonDblClk(unsigned flags, int x, int y) override;
    void OnPaintKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void KillFocus() override;
    void OnCommand(int id, int x, int y) override;
    void OnParentMoved(int dx, int dy) override;
    void SetFocus() override;
    void AcceptDrop(CVisualOb*) override { note("drop"); }

    // A child made, added at the back and opened.
    dummy* add(std::string child_name, const CRect& r, bool owned = true);
    void note(const std::string& what) {
        if (log) log->push_back(name + " " + what);
    }

    visual_ob_list children;
    std::string name;
    event_log* log;
    bool mouse = true;
    int layer = 100;
    int grid = 1;
    std::string tip;
    look face = look::none;
    COLORREF colour = 0;
    bool log_moves = false;
    bool group = false;  // hands the focus on like a group
    bool delete_doc_on_press = false; // deletes what it shows inside its press handler
    CDocOb* doc_to_delete = nullptr;
};

// A windowless root that records what it is asked to repaint.
struct recording_root : dummy {
    recording_root() : dummy("root") {}
    void InvalidateArea(const CRect& r) override { repainted.push_back(r); }
    std::vector<CRect> repainted;
};

// A root window holding dummies.
struct root_window : CVisualWnd {
    ~root_window() override {
        Close();
        DeleteOwnedChildren();
    }
    it_visual_ob* CreateChildIterator() override { return new it_visual_ob_list(children); }
    dummy* add(std::string name, const CRect& r, event_log* log = nullptr, CDocOb* shown = nullptr);
    visual_ob_list children;
};

} // namespace visual_test
