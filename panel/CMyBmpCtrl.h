#pragma once
// The skinned knob, slider, button, switch, LED and bar graph of panel
// controls: a windowless widget that draws one skin image by a position
// 0..100 and turns drags, clicks and keys into a new position. The image's
// metadata decides the look (type) and the gesture (mode). A mapper, owned
// by the widget, binds the position to what it operates; with one, a
// gesture only asks the mapper and the frame follows the mapper's answer
// (ShowPosition). UI thread only.

#include "framework/CString.h"
#include "panel/CPaintObject.h"
#include "panel/SkinBitmapRef.h"
#include "panel/control_mapper.h"

class CMyBmpCtrl : public CPaintObject, public mapped_widget {
public:
    static constexpr uint32_t widget_flags = 0x8E004;
    // Image types and mouse modes of the metadata.
    enum { type_slider = 0, type_knob = 1, type_button = 2, type_bar_graph = 3 };
    enum { mode_vertical = 0, mode_horizontal = 1, mode_button = 2, mode_rotary = 3, mode_step = 4 };

    // Takes the mapper (may be none) and links it to this widget.
    CMyBmpCtrl(const CString& image_name, control_mapper_bmc* mapper);
    ~CMyBmpCtrl() override;

    CString GetToolTipText() override;
    // False for a bar graph or a display-only image (mode -1).
    bool AcceptsMouse() override;
    void OnCommand(int id, int x, int y) override;
    void Open() override;
    void Close() override;
    CSize GetPreferredSize() override;
    void OnPaintKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnPaintKeyUp(unsigned key, unsigned repeat, unsigned flags) override;
    void Paint(CDC* dc) override;
    void OnPaintLButtonDown(unsigned flags, int x, int y) override;
    void OnPaintLButtonUp(unsigned flags, int x, int y) override;
    void OnPaintMouseMove(unsigned flags, int x, int y) override;

    // The gesture setter (0..100): with a mapper it only tells the mapper.
    void SetPosition(float p);
    // The display-only setter (0..1): never calls the mapper.
    void ShowPosition(float v) override;
    CVisualOb* GetMappedVisual() override { return this; }
    // Recomputes the frame offset; repaints when it changed.
    void UpdateFrame();
    // Where in the image the current position's picture lies.
    int ComputeFrameOffset();

    float GetPosition() const { return position_; }
    int GetFrameOffset() const { return frame_offset_; }
    CAnimBitmap* GetImage() const { return image_.get(); }
    control_mapper_bmc* GetMapper() const { return mapper_; }
    const CString& GetImageName() const { return image_name_; }

    // A button image toggles instead of springing back.
    bool latching = false;
    // A full-turn animation shown as a selector: turns of offset and sweep.
    float rotation_offset = 0.0f;
    float rotation_sweep = 0.0f;

private:
    bool fetch_image();
    void press_button();
    void step_frame();
    void drag_linear(unsigned flags, int x, int y);
    void drag_rotary(unsigned flags, int x, int y);
    bool holds_capture() { return GetCapture() == this; }

    SkinBitmapRef image_;
    int frame_offset_ = 0;
    float rotary_vote_ = 0.0f;
    CString image_name_;
    float position_ = 0.0f;
    control_mapper_bmc* mapper_;
};
