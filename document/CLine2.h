#pragma once
// A wire: the document object that joins an output plug of one module to an
// input plug of another in the same container. The container owns it (a
// child after all non-wire children); both plugs list it. It is drawn only
// in the structure view and becomes a DSP connection when the engine is
// built. UI thread only.

#include "document/CDocOb.h"

#include <vector>

class CLine;
class CPlug2;

class CLine2 : public CDocOb {
    QV_DECLARE_SERIAL(CLine2)

public:
    // The archive's wire: no ends, type "Line".
    CLine2();
    // A new wire from the plug the user started on (a) to b. It always runs
    // from the output to the input: a is the source unless a is an input or
    // b an output. Both ends hear OnLineAdded, source first.
    CLine2(CPlug2* a, CPlug2* b);
    // An old wire's first end becomes the source, its second the
    // destination. The ends hear nothing; the caller deletes the old wire.
    explicit CLine2(const CLine& old);
    // Leaves the parent, tells the remaining ends OnLineRemoved, then lets
    // their modules drop a spare plug left without wires.
    ~CLine2() override;

    // Loading only: the document-object part (from version 37), then the
    // two ends as references to plugs.
    void Serialize(CArchive& ar) override;
    // After a load the ends and their wire lists are made to agree: a wire
    // whose end is missing, the same plug twice, or a plug no module holds
    // is taken off its ends and deleted (it leaves its parent, so a
    // container walks a copy of its children while it sets them up).
    // Wires of documents that store no wire lists are listed by their ends.
    void Setup(bool loaded) override;

    CVisualOb* CreateVisual(int view_kind) override;
    CRect GetRect(int view_kind) override;
    void SetRect(int view_kind, const CRect& r) override;
    CString GetTitle() const override { return "Line"; }
    void OnFeaturesChanged() override {}
    bool IsInCopySelection(const CDocOb* copying) const override;

    // Highlights the wire of a feedback loop: code 35, then code 36.
    void Mark();
    bool IsMarked() const { return marked_; }
    // The end that points at the plug becomes none.
    void ClearEnd(CPlug2* plug);

    CPlug2* GetSource() const { return source_; }
    CPlug2* GetDestination() const { return destination_; }

private:
    friend class CPlug2;
    void TakeLineType();
    void set_source(CPlug2* plug);
    void set_destination(CPlug2* plug);
    // The ends forget this wire as naming them, the plugs that list it
    // forget it.
    void release_links();

    CPlug2* source_ = nullptr;      // not owned
    CPlug2* destination_ = nullptr; // not owned
    std::vector<CPlug2*> listers_;  // plugs whose wire lists hold this wire
    bool marked_ = false;
    CRect rect_;
};
