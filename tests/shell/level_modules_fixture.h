#pragma once
// A module type for end-to-end tests of per-program parameters through the
// real document and shell: "Test Level", "Signal" (audio in) times the
// per-program "Level" (a float feature pin stored per program) to "Out".
// register_level_test_modules() adds it to the process registry (once); the
// level test plug-in and its patch tool call it at start-up.

#include "engine/ug_base.h"

class ug_test_level : public ug_base {
public:
    ug_test_level();
    ug_base* create_instance() override;
    // 0 "Signal", 1 "Out", 2 "Level".
    void list_interface(InterfaceObjectArray& pins) override;
    void open() override;

private:
    void process_level(int offset, int count);

    float level_ = 1.0f;
    float* signal_ = nullptr;
    float* out_ = nullptr;
};

void register_level_test_modules();
