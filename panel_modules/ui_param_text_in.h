#pragma once
// "Patch Mem - Text in": a text (a file name, say) chosen on the panel,
// kept per program, to the engine: "Value" owns the per-program parameter
// and its engine half passes it to "Text Out". Releasing "File Dialog"
// (true, then false) asks for a file, of the kind of the file-name pin
// "Text Out" drives (every file otherwise), starting from the current
// text; a chosen file becomes "Value". The dialog never blocks the host:
// its answer comes later and reaches only a module still alive.
// (ui_param_bridge.h.)
//
// UI thread only.

#include "panel_modules/ui_param_bridge.h"

#include <memory>

class ui_param_text_in : public ui_param_bridge {
    QV_DECLARE_SERIAL(ui_param_text_in)

public:
    enum pin : int { pn_value, pn_text_out, pn_file_dialog, pn_name };

    explicit ui_param_text_in(Module_Info* type = nullptr);
    ~ui_param_text_in() override;

    void OnFeatureChanged(generic_variable* v) override;
    // The file kind to browse: the list text of a file-name plug wired to
    // "Text Out"; empty for every file.
    CString FileKind() const;

    variable_addin<CString, MetaData_filename>& Value() { return value_; }

protected:
    CPlug2* PatchMemoryPlug() const override { return FindPlugByName("Value"); }
    generic_feature* VariableOfPin(int pin_index) override;

private:
    void browse();

    variable_addin<CString, MetaData_filename> value_{this};
    bool file_dialog_ = false; // the last "File Dialog" value seen
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
