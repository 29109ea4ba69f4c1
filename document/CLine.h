#pragma once
// The wire classes of early documents, read only to be turned into CLine2
// by the container that reads them. No behaviour of their own: the window
// they stood for is not made.

#include "framework/CObject.h"
#include "framework/geometry.h"

#include <cstdint>

class CArchive;
class CPlug2;

class CGraphicObject : public CObject {
    QV_DECLARE_SERIAL(CGraphicObject)

public:
    // Loading only: a leading int (from version 8 on; -1 before), the old
    // parent reference (dropped) and the window rectangle.
    void Serialize(CArchive& ar) override;

    int32_t GetLeading() const { return leading_; }
    CRect GetWindowRect() const { return rect_; }

private:
    int32_t leading_ = -1;
    CRect rect_;
};

class CLine : public CGraphicObject {
    QV_DECLARE_SERIAL(CLine)

public:
    // CGraphicObject's record, then the two ends (references to plugs).
    void Serialize(CArchive& ar) override;

    CPlug2* GetFirstEnd() const { return first_; }
    CPlug2* GetSecondEnd() const { return second_; }

private:
    CPlug2* first_ = nullptr;  // not owned
    CPlug2* second_ = nullptr; // not owned
};
