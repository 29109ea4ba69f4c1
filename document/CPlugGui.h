#pragma once
// The plug of a GUI-side pin of a module type (Module_Info2). It is always a
// feature plug and never has a DSP pin. UI thread only.

#include "document/CPlug2.h"

class CPlugGui : public CPlug2 {
    QV_DECLARE_SERIAL(CPlugGui)

public:
    CPlugGui() = default;
    using CPlug2::CPlug2;

    // The entry of the type's GUI pin list; the shared fallback for an index
    // outside it.
    const InterfaceObject& GetPinDescription() const override;
    bool IsFeaturePlug() const override { return true; }
};
