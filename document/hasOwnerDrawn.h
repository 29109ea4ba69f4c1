#pragma once
// The mix-in of document objects that draw their panel face themselves
// (program selectors, keyboards, envelope and sequencer faces): it asks the
// panel for a plain widget and then receives that widget's painting,
// mouse, key, menu and open/close events. The widget is window-backed or
// windowless as fixed at construction. Every widget listens to the source
// notifier; notifying code 28 there repaints them all. UI thread only.

#include "framework/geometry.h"

#include <vector>

class CDC;
class CDocOb;
class CMenu;
class CVisualOb;
class Notifiable;
class Notifier;
class owner_drawn_widget;

class hasOwnerDrawn {
public:
    static constexpr int default_extent = 100;
    // The title strip a drawn face's object keeps above the face.
    static constexpr int title_height = 16;

    hasOwnerDrawn(Notifier* source, bool windowed) : source_(source), windowed_(windowed) {}
    // Its widgets forget it and stop listening.
    virtual ~hasOwnerDrawn();
    hasOwnerDrawn(const hasOwnerDrawn&) = delete;
    hasOwnerDrawn& operator=(const hasOwnerDrawn&) = delete;

    // Mouse points are the widget's client coordinates.
    virtual void OnLButtonDown(CVisualOb*, unsigned, int, int) {}
    virtual void OnLButtonUp(CVisualOb*, unsigned, int, int) {}
    virtual void OnMouseMove(CVisualOb*, unsigned, int, int) {}
    virtual void OnKeyDown(CVisualOb*, unsigned, unsigned, unsigned) {}
    virtual void OnKeyUp(CVisualOb*, unsigned, unsigned, unsigned) {}
    virtual void Paint(CVisualOb*, CDC*) {}
    virtual void FillContextMenu(CVisualOb*, CMenu*, int, int) {}
    virtual void OnWidgetOpened(CVisualOb*) {}
    virtual void OnWidgetClosed(CVisualOb*) {}
    virtual CSize GetSize() { return {default_extent, default_extent}; }
    virtual bool ShowsInView(int) { return false; }

    // A new widget adopted at the back of the parent (none without a
    // panel). Under a parent with 0x20 the widget asks whether it shows in
    // the parent's view kind.
    CVisualOb* CreateWidget(CVisualOb* parent);
    // The object's structure and panel rects keep their top-left and take
    // the face's size, the panel one with the title strip.
    void SizeDocOb(CDocOb* ob);

    Notifier* GetSourceNotifier() const { return source_; }
    bool IsWindowed() const { return windowed_; }
    int WidgetCount() const { return static_cast<int>(widgets_.size()); }

private:
    friend class owner_drawn_widget;
    Notifier* source_;
    bool windowed_;
    std::vector<owner_drawn_widget*> widgets_;
};

// What a widget keeps of its owner. Once the owner or its source notifier
// goes, the widget draws and forwards nothing.
class owner_drawn_widget {
public:
    hasOwnerDrawn* owner() const { return owner_; }
    bool ask_view() const { return ask_view_; }
    // The owner's size, or 1 x 1 under a 0x20 parent whose view it does not
    // show in; nothing once the owner is gone.
    CSize preferred_size(int view_kind) const;

protected:
    owner_drawn_widget(hasOwnerDrawn* owner, bool ask_view, Notifiable* self);
    ~owner_drawn_widget();
    owner_drawn_widget(const owner_drawn_widget&) = delete;
    owner_drawn_widget& operator=(const owner_drawn_widget&) = delete;

    // Stops listening and drops the owner.
    void forget_owner();
    // Codes 8 and 16 of the source mean the owner may be going too.
    bool source_leaves(Notifier* notifier, int code) const;

private:
    friend class hasOwnerDrawn;
    hasOwnerDrawn* owner_;
    bool ask_view_;
    Notifiable* self_;
};
