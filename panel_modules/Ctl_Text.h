#pragma once
// The document module of "Text Entry": a panel control with one text per
// program, sent to the input wired to "Text Out" (a file name, a command, a
// label). It remembers the file type of the input it was last wired to, so
// the panel can offer a browse button for file-name inputs. Titled
// "Program Name", it stands for the list of the programs' names.
//
// UI thread.

#include "document/CControl.h"

class Ctl_Text : public CControl {
    QV_DECLARE_SERIAL(Ctl_Text)

public:
    explicit Ctl_Text(Module_Info* type = nullptr);

    // From the input wired to "Text Out"; false and the empty text without
    // one.
    bool IsFileName() const override;
    CString GetFileFilter() const override;
    // The file type of a newly wired input: a new one rebuilds the visuals.
    void SetFileFilter(const CString& filter) override;
    const CString& GetFileTypeSeen() const { return file_type_seen_; }

    // Titled "Program Name": the slot texts in slot order, entry i with
    // value i; "," and "=" in a text read as ";" and "-", so a name can
    // neither add entries nor change values. Other titles: no list.
    CString GetEnumList() const override;
    int GetEnumHighValue() const override;

    // The title and an edit box of the text; with a browse button beside
    // it while the wired input takes a file name.
    void PopulateVisual(CVisualOb* visual) override;

private:
    bool IsProgramNameList() const;
    CPlug2* WiredInput() const;

    CString file_type_seen_ = "xxx";
};
