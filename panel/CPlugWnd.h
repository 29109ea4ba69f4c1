#pragma once
// The label of one plug in the structure view: the plug's name with a dash
// on the wire side, in the plug's data-type colour. It works out where the
// plug's wires attach, just outside the dash, in the coordinates of the
// view the module sits in. UI thread only.

#include "panel/CMyTextLabel.h"

class CPlug2;

class CPlugWnd : public CMyTextLabel {
public:
    static constexpr COLORREF gui_plug_background = RGB(167, 188, 201);

    // Listens to the plug until either goes.
    explicit CPlugWnd(CPlug2* plug);
    ~CPlugWnd() override;

    void UpdateText();
    // Stores the wire point in the plug; nothing unless the label sits in
    // a module visual, in a frame, in a panel view.
    void UpdateWirePoint();

    // 8 forgets the plug, 36 takes a new colour, 45 moves the wire point,
    // 46 repaints the wires.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    // The hint's first sentence.
    CString GetToolTipText() override;
    void Open() override;

    CPlug2* GetPlug() const { return plug_; }

private:
    CPlug2* plug_;
};
