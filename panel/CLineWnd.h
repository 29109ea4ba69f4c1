#pragma once
// The view of a wire in the structure view: a polyline from the source
// plug's wire point to the destination's, with 10-pixel horizontal stubs
// where the route folds back (or where the input takes several wires),
// coloured by the source plug's data type and red while the wire is marked
// as part of a feedback path. It re-routes when a plug reports a move.
// UI thread only.

#include "panel/MultiLine.h"

class CLine2;

class CLineWnd : public MultiLine {
public:
    // The wire is shown by this visual and outlives it.
    explicit CLineWnd(CLine2* wire);
    ~CLineWnd() override;

    // Rebuilds the route from the plugs' wire points.
    void Reroute();

    // Code 35 from the wire re-routes.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    // Wires follow their plugs only.
    void MoveSnapped(int, int) override {}
    void AcceptDrop(CVisualOb*) override {}
    void Open() override;
    void Paint(CDC* dc) override;

    CLine2* GetWire() const { return wire_; }

private:
    CLine2* wire_;
};
