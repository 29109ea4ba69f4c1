#pragma once
// The skinned image widget of panel-object modules: position 0..1, bound
// through named features ("Animation Position", "Filename", "Mouse Down",
// "Frame Count") to the module's variables. Knob animations and bar graphs
// draw with gamma-correct blending; clicks hit only the image's visible
// pixels; without an image it draws a placeholder. UI thread only.

#include "document/control.h"
#include "framework/CString.h"
#include "panel/CPaintObject.h"
#include "panel/SkinBitmapRef.h"

class CMyBmpCtrl2 : public CPaintObject, public has_features {
public:
    static constexpr uint32_t widget_flags = 0x8E004;
    static constexpr COLORREF placeholder_grey = 0x7D7D7D;

    CMyBmpCtrl2();
    ~CMyBmpCtrl2() override;

    // No tip of its own, none from the parent either.
    CString GetToolTipText() override { return CString(); }
    bool AcceptsMouse() override;
    // Commands are the module's business, not this widget's.
    void OnCommand(int, int, int) override {}
    void Open() override;
    void Close() override;
    // Only the image's visible pixels answer.
    bool HitTest(CPoint p) override;
    CSize GetPreferredSize() override;
    void OnPaintKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void OnPaintKeyUp(unsigned key, unsigned repeat, unsigned flags) override;
    void Paint(CDC* dc) override;
    void OnPaintLButtonDown(unsigned flags, int x, int y) override;
    void OnPaintLButtonUp(unsigned flags, int x, int y) override;
    void OnPaintMouseMove(unsigned flags, int x, int y) override;

    // 0 colour, 1 grey.
    virtual int GetImageKind() { return 0; }
    // Where the frame is drawn.
    virtual CPoint GetImageOrigin();

    bool GetFeature(int index, feature_description& d) override;
    void OnControlChanged(generic_control* c) override;

    // Kept to 0..1; written through "Animation Position", the frame
    // following the report that comes back.
    void SetPosition(float p);
    void UpdateFrame();
    // Fetches the "Filename" image when none is held; sets "Frame Count".
    void LoadImage();
    int ComputeFrameOffset();

    float GetPosition() const { return position_; }
    int GetFrameOffset() const { return frame_offset_; }
    CAnimBitmap* GetImage() const { return image_.get(); }

protected:
    void paint_placeholder(CDC* dc);
    bool holds_capture() { return GetCapture() == this; }
    // The pixel of the image's frame at a point of the widget is visible.
    bool hit_pixel(CPoint p);

    control_addin<float, MetaData_float> animation_position_{this};
    control_std<int, MetaData_none> frame_count_;
    control_addin<CString, MetaData_filename> filename_{this};
    control_std<bool, MetaData_none> mouse_down_;
    SkinBitmapRef image_;
    int frame_offset_ = 0;
    float rotary_vote_ = 0.0f;
    float position_ = 0.0f;

private:
    void step_frame();
    void drag(unsigned flags, int x, int y);
};
