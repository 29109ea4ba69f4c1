#pragma once
// The document half of "Multistage Env": a graph of breakpoints the user
// drags, pans and zooms, with edit boxes for the current segment, kept as
// one envelope text per program (env_edit_text.h). Every committed edit
// stores the text and hands the engine half a new segment array
// (env_segment_list, then command 7); while a breakpoint is dragged the
// arrays follow the mouse and the text is stored when it is let go.
//
// Screen x of time t is (t + scroll) * W / span, screen y of level v is
// H/2 - v * H/2 (W x H the widget's size).
//
// UI thread only; the engine half reads the segment arrays (GetEnvelopeSegments).

#include "engine/env_segment_list.h"
#include "panel_modules/Ctl_SelfDrawing.h"

#include <vector>

class parameter_cug_xtra2;

class Ctl_Env_Edit : public Ctl_SelfDrawing {
    QV_DECLARE_SERIAL(Ctl_Env_Edit)

public:
    // Context-menu commands.
    enum : int { CMD_DEL_SEGMENT = 34985, CMD_INS_SEGMENT = 34986, CMD_SUSTAIN_SEG = 34987 };
    // The zoom buttons' picture (24 x 11) in the library's resources.
    static constexpr int IDB_ZOOM_BUTTONS = 166;
    static constexpr float zoom_out_factor = 1.1f, zoom_in_factor = 0.9090909f;
    static constexpr float last_time = 999.0f;
    enum repeat_mode : int { repeat_none = 0, repeat_zoom_out, repeat_zoom_in, repeat_drag_left, repeat_drag_right };

    explicit Ctl_Env_Edit(Module_Info* type = nullptr);
    ~Ctl_Env_Edit() override;

    // The control's data, then the current slot's text.
    void Serialize(CArchive& ar) override;
    void DoCommand(CVisualOb* source, int command_id) override;
    // The frame asks its widget whether it shows in the view.
    CVisualOb* CreateVisual(int view_kind) override;
    // The title, the graph, and the edit boxes of the current segment.
    void PopulateVisual(CVisualOb* visual) override;
    bool OnIdle() override;
    ug_base* CreateDspObject() override;
    // An empty slot takes the default text quietly; the text is parsed and
    // the engine gets its segments, also on a program change.
    void NotifyValueChanged(bool send) override;
    void SendValueToDsp() override { SendSegments(); }
    env_segment_list* GetEnvelopeSegments() override { return &engine_arrays_; }

    void OnLButtonDown(CVisualOb* widget, unsigned flags, int x, int y) override;
    void OnLButtonUp(CVisualOb* widget, unsigned flags, int x, int y) override;
    void OnMouseMove(CVisualOb* widget, unsigned flags, int x, int y) override;
    void OnKeyDown(CVisualOb* widget, unsigned key, unsigned repeat, unsigned flags) override;
    void Paint(CVisualOb* widget, CDC* dc) override;
    void FillContextMenu(CVisualOb* widget, CMenu* menu, int x, int y) override;
    CSize GetSize() override { return {100, 50}; }
    // On the panel the graph keeps its size above the edit boxes.
    bool ShowsInView(int view_kind) override { return view_kind == VIEW_PANEL; }

    // Breakpoints from the text; the current segment keeps its index.
    void ParseText(const CString& text);
    // A new segment array for the engine half and command 7 to it and its
    // voice clones; nothing without an engine half.
    void SendSegments();

    const std::vector<env_point>& GetPoints() const { return points_; }
    int GetCurrent() const { return current_; }
    int GetSustain() const { return sustain_; }
    float GetSpan() const { return span_; }
    float GetScroll() const { return scroll_; }
    int GetRepeatMode() const { return repeat_; }
    bool IsDragging() const { return dragging_; }

    // The time scale on a widget w pixels wide: tick step in seconds and
    // every how many ticks one is labelled (1: all).
    struct time_scale {
        float step;
        int label_every;
    };
    static time_scale TimeScale(int w, float span);

private:
    struct widget_size {
        int w, h;
    };
    static widget_size SizeOf(CVisualOb* widget);
    float ScreenX(float time, int w) const { return (time + scroll_) * static_cast<float>(w) / span_; }
    static float ScreenY(float level, int h) { return h * 0.5f - level * h * 0.5f; }
    // The breakpoint whose 7 x 7 square holds the point, or -1.
    int HitTest(CVisualOb* widget, int x, int y) const;
    bool IsLast(int i) const { return i >= 0 && i + 1 == static_cast<int>(points_.size()); }
    float PreviousTime(int i) const;
    float NextTime(int i) const;
    // Held between the neighbours; the level goes down by the step, within
    // -1..1, and stays 0 on the last breakpoint.
    void MoveBreakpoint(float time_step, float level_step);
    void Select(int index);
    void NotifySegmentParameters();
    void Repaint();
    // The breakpoints as text into the current slot, which re-parses and
    // sends; an unchanged text still sends.
    void StoreText();
    void LoadCurrentSlot();
    bool RepeatDrag(float step);

    // Callbacks of the segment parameters.
    int GetCurSegment() const { return current_ < 0 ? 0 : current_; }
    bool SetCurSegment(int index);
    float GetSegmentRate() const;
    bool SetSegmentRate(float seconds);
    float GetSegmentLevel() const;
    bool SetSegmentLevel(float volts);

    std::vector<env_point> points_;
    int current_ = -1;
    int sustain_ = -1;
    bool dragging_ = false;
    float span_ = 3.0f;
    float scroll_ = 0.0f;
    int repeat_ = repeat_none;
    int last_x_ = 0, last_y_ = 0;
    float drag_step_ = 0.0f;
    std::vector<parameter_cug_xtra2*> segment_parameters_;
    env_segment_list engine_arrays_;
};
