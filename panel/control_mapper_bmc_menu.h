#pragma once
// A widget that is a command button of a module's program and pattern
// controls. It acts on the release of a click (position exactly 0) only:
//   1 the program list popup      2 the "FILE" menu (banks, instruments)
//   3 previous program            4 next program
//   5 clear the pattern           6 copy the pattern
//   7 copy the patch (command 32788 to the document object)
// Commands chosen in its menus go to the document object. UI thread only.

#include "panel/control_mapper.h"

class CDocOb;
class CVisualOb;

class control_mapper_bmc_menu : public control_mapper_bmc {
public:
    enum kind_t {
        program_list = 1,
        file_menu = 2,
        previous_program = 3,
        next_program = 4,
        clear_pattern = 5,
        copy_pattern = 6,
        copy_patch = 7,
    };
    static constexpr int load_bank = 34909, save_bank = 34910, load_inst = 34911, save_inst = 34912;
    static constexpr int copy_patch_command = 32788;
    static constexpr int panel_view_kind = 128;

    // The third argument is always 0 and is not kept.
    control_mapper_bmc_menu(int kind, CDocOb* document_object, int, CDocOb* second_object);

    void OnPositionChanged(float position) override;
    void OnCommand(int view_kind, int command_id) override;

    // The visual whose menu this mapper opens (a text button sets it).
    void SetOwnerVisual(CVisualOb* v) { owner_ = v; }
    CVisualOb* GetOwnerVisual() const { return owner_; }
    int GetKind() const { return kind_; }

private:
    void show_program_list();
    void show_file_menu();
    void step_program(int direction);
    CVisualOb* source();

    int kind_;
    CDocOb* document_;
    CDocOb* second_;
    CVisualOb* owner_ = nullptr;
};
