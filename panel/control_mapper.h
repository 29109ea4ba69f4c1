#pragma once
// Mappers stand between a panel widget and what it operates: a position
// (0..1) becomes a parameter value, a command or a menu, and a value
// becomes a position again. A widget owns its mapper; a mapper owns
// nothing. UI thread only.

#include "framework/CString.h"

class CVisualOb;

class control_mapper {
public:
    control_mapper() = default;
    control_mapper(const control_mapper&) = delete;
    control_mapper& operator=(const control_mapper&) = delete;
    virtual ~control_mapper() = default;
};

// What a mapper needs of the widget it serves.
class mapped_widget {
public:
    virtual ~mapped_widget() = default;
    // Shows a position (0..1) without calling the mapper back: the loop
    // guard between gestures and parameter notifications.
    virtual void ShowPosition(float position) = 0;
    // Where menus open and commands come from.
    virtual CVisualOb* GetMappedVisual() = 0;
};

class control_mapper_bmc : public control_mapper {
public:
    // The user moved or pressed the widget.
    virtual void OnPositionChanged(float position) = 0;
    // The position the widget should show.
    virtual float GetPosition() { return 0.0f; }
    // A command chosen in a menu the widget opened.
    virtual void OnCommand(int view_kind, int command_id) {
        (void)view_kind;
        (void)command_id;
    }
    virtual CString GetToolTipText() { return CString(); }

    // Linked by the widget's constructor; never owned.
    void SetWidget(mapped_widget* w) { widget_ = w; }
    mapped_widget* GetWidget() const { return widget_; }

protected:
    void show(float position) {
        if (widget_) widget_->ShowPosition(position);
    }

private:
    mapped_widget* widget_ = nullptr;
};
