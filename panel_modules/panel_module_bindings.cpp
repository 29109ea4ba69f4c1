/*
 * Connects the panel modules' document classes to the program in two passes. The first registers
 * their runtime classes and installs two converters on CContainer for early documents. The second
 * binds module names in the registry to the classes that serve them. bind_panel_modules is the
 * entry to both and runs the registration itself. The two lists do not match one to one: some
 * classes are registered without a name, and some serve two names.
 */
#include "panel_modules/panel_module_bindings.h"

#include "document/CContainer.h"
#include "engine/module_binding.h"
#include "panel_modules/CControlPlugs.h"
#include "panel_modules/CFeedbackDelay.h"
#include "panel_modules/CMidiAutomator.h"
#include "panel_modules/CPanelBox.h"
#include "panel_modules/CDrumSeq.h"
#include "panel_modules/CPanelBox2.h"
#include "panel_modules/CStepSeq.h"
#include "panel_modules/CStepSeq2.h"
#include "panel_modules/CSwitch.h"
#include "panel_modules/CTabBox.h"
#include "panel_modules/CUG_ui.h"
#include "panel_modules/Ctl_Combo.h"
#include "panel_modules/Ctl_Env_Edit.h"
#include "panel_modules/Ctl_FreqAn.h"
#include "panel_modules/Ctl_GenProg.h"
#include "panel_modules/Ctl_FreqResp.h"
#include "panel_modules/Ctl_Keyboard2.h"
#include "panel_modules/Ctl_LED.h"
#include "panel_modules/Ctl_PatchSel.h"
#include "panel_modules/Ctl_PushButton.h"
#include "panel_modules/Ctl_SelfDrawing.h"
#include "panel_modules/Ctl_SelfDrawing2.h"
#include "panel_modules/Ctl_Slider.h"
#include "panel_modules/Ctl_Soundfont_base.h"
#include "panel_modules/Ctl_Text.h"
#include "panel_modules/Ctl_VoltMeter.h"
#include "panel_modules/Ctl_WaveShape.h"
#include "panel_modules/Ctl_WaveShape2.h"
#include "panel_modules/Ctl_tty.h"
#include "panel_modules/control_group_ob.h"
#include "panel_modules/control_ob_kinds.h"
#include "panel_modules/ui_animation_scaler_db.h"
#include "panel_modules/ui_bitmap_frame.h"
#include "panel_modules/ui_bool_splitter.h"
#include "panel_modules/ui_bools_to_enum.h"
#include "panel_modules/ui_control2.h"
#include "panel_modules/ui_enum_to_bools.h"
#include "panel_modules/ui_float_scaler.h"
#include "panel_modules/ui_float_to_bool.h"
#include "panel_modules/ui_incrementor.h"
#include "panel_modules/ui_incrementor2.h"
#include "panel_modules/ui_int_to_list.h"
#include "panel_modules/ui_param_enum_in.h"
#include "panel_modules/ui_param_float_in2.h"
#include "panel_modules/ui_param_float_out.h"
#include "panel_modules/ui_param_float_out2.h"
#include "panel_modules/ui_param_text_in.h"
#include "panel_modules/ui_spring.h"
#include "panel_modules/ui_system_command.h"
#include "panel_modules/ui_text_to_float.h"

// Each class bound to a name below is registered here too. Ten more are registered without a name:
// Ctl_SelfDrawing, Ctl_SelfDrawing2, control_ob_base, control_ob, CPattSeq, CPanelBox, CStepSeq,
// CUG_ui, ui_control2 and Ctl_Keyboard. Their absence from the second list does not make them
// spare, so do not remove them on that ground.
void register_panel_module_classes() {
    // Feedback delay and switch documents.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CFeedbackDelay));
    // One registration is enough for both switch names, since it goes by class and not by module
    // name.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CSwitch));

    // Panel controls and the program selector.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_Slider));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_Text));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_Combo));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_PushButton));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_PatchSel));

    // MIDI automation.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CMidiAutomator));

    // SoundFont modules.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Cosc_sf));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_SamplePlay2));

    // Self-drawing bases.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_SelfDrawing));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_SelfDrawing2));

    // Panel objects, the panel group and the tab box.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(control_ob_base));
    // control_ob itself answers kind -1 and so makes no widget; the five classes after it each
    // choose one, and they get the module names.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(control_ob));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(control_ob_bitmap));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(control_ob_bitmap_tinted));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(control_ob_bitmap_joystick));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(control_ob_text));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(control_ob_list));
    // The group derives from control_ob_base and not from control_ob, so it has a panel rectangle
    // but no widget or feature plugs.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(control_group_ob));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CPanelBox2));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CTabBox));

    // Meters, displays, consoles and watched plugs.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_LED));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_PeakMeter));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_VoltMeter));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_FreqResp));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_tty));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CControlPlugs));

    // Pattern sequencers.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CPattSeq));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CStepSeq2));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CDrumSeq));

    // The panel box of early documents becomes a panel group, their step
    // sequencer one that plays.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CPanelBox));
    // Set on the class and not on one container, so it holds for containers in general. CPanelBox
    // stays registered although it has no module name, because early documents still hold objects
    // of that class for the converter to work on.
    CContainer::SetOldChildConverter(&CPanelBox::ToPanelGroup);
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CStepSeq));
    // Old children and old modules have separate converters: the one above deals with CPanelBox,
    // this one with CStepSeq.
    CContainer::SetOldModuleConverter(&CStepSeq::ToStepSequencer);

    // GUI-thread modules, the patch-memory bridges and the level out.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CUG_ui));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_param_enum_in2));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_param_enum_in_B));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_param_float_in2));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_param_float_out2));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_param_float_out_b));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_param_text_in));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_control2));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_param_float_out));

    // Value converters.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_float_scaler));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_animation_scaler_db));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_bitmap_frame));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_float_to_bool));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_int_to_list));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_text_to_float));

    // Steppers and spring.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_incrementor));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_incrementor2));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_spring));

    // List and bool fans.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_bool_splitter));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_bools_to_enum));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_enum_to_bools));

    // The on-screen keyboards.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_Keyboard2));
    // Registered only; the name "KeyBoard" is bound to Ctl_Keyboard2.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_Keyboard));

    // Drawn editors.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_Env_Edit));

    // The wave shapers' editors.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_WaveShape));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_WaveShape2));

    // The system command.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(ui_system_command));

    // The analyser's and GenProg's faces.
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_FreqAn));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(Ctl_GenProg));
}

// The names are bound as literal text and follow no single pattern: "PatchMemFloatIn" has no
// spaces, "Patch Mem - Text in" has them, and "KeyBoard" has a capital B. Changing a letter binds
// another name and leaves the former one without its class here.
void bind_panel_modules(ModuleRegistry& r) {
    // Runs first, so the runtime classes and both converters are in place before the registry
    // learns names that lead to them.
    register_panel_module_classes();

    // Feedback delay and switch documents.
    bind_doc_class<CFeedbackDelay>(r, "Feedback Delay");
    bind_doc_class<CSwitch>(r, "Switch (1->Many)");
    // Both switch directions share one document class; the two calls differ in nothing but the
    // name.
    bind_doc_class<CSwitch>(r, "Switch (Many->1)");

    // Panel controls and the program selector.
    bind_doc_class<Ctl_Slider>(r, "Slider");
    // "Text Entry" and "List Entry" are bound to other classes than "Text Entry2" and "List
    // Entry2", which go to the control_ob family below, so the 2 must not be dropped.
    bind_doc_class<Ctl_Text>(r, "Text Entry");
    bind_doc_class<Ctl_Combo>(r, "List Entry");
    bind_doc_class<Ctl_PushButton>(r, "Button");
    bind_doc_class<Ctl_PatchSel>(r, "Patch Select");

    // MIDI automation.
    bind_doc_class<CMidiAutomator>(r, "MIDI Automator");

    // SoundFont modules.
    bind_doc_class<Cosc_sf>(r, "Soundfont Oscillator");
    bind_doc_class<Ctl_SamplePlay2>(r, "Soundfont Player");

    // Panel objects, the panel group and the tab box.
    bind_doc_class<control_ob_bitmap>(r, "Image");
    bind_doc_class<control_ob_bitmap_tinted>(r, "Tinted Image");
    bind_doc_class<control_ob_bitmap_joystick>(r, "Joystick Image");
    bind_doc_class<control_ob_text>(r, "Text Entry2");
    bind_doc_class<control_ob_list>(r, "List Entry2");
    // Three names with Group in them lead to three classes. This one owns other panel objects and
    // shows nothing itself, while "Panel Group" is CPanelBox2 and "Paged Group" is CTabBox.
    bind_doc_class<control_group_ob>(r, "Control Group");
    bind_doc_class<CPanelBox2>(r, "Panel Group");
    bind_doc_class<CTabBox>(r, "Paged Group");

    // Meters, displays, consoles and watched plugs.
    bind_doc_class<Ctl_LED>(r, "LED Indicator");
    bind_doc_class<Ctl_PeakMeter>(r, "Peak Meter");
    bind_doc_class<Ctl_VoltMeter>(r, "Volt Meter");
    bind_doc_class<Ctl_FreqResp>(r, "Freq Response Test");
    bind_doc_class<Ctl_tty>(r, "Monitor");
    // The second name for Ctl_tty, which is registered once for both.
    bind_doc_class<Ctl_tty>(r, "MIDI Monitor");
    bind_doc_class<CControlPlugs>(r, "Control Plugs");

    // The patch-memory bridges and the level out.
    bind_doc_class<ui_param_enum_in2>(r, "PatchMemListIn2");
    bind_doc_class<ui_param_enum_in_B>(r, "PatchMemListIn_B");
    bind_doc_class<ui_param_float_in2>(r, "PatchMemFloatIn");
    // Names and classes cross here: "PatchMemFloatOut" goes to ui_param_float_out2, while the
    // class ui_param_float_out, without the 2, serves "Patch Parameter - Level Out".
    bind_doc_class<ui_param_float_out2>(r, "PatchMemFloatOut");
    bind_doc_class<ui_param_float_out_b>(r, "PatchMemFloatOutB");
    bind_doc_class<ui_param_text_in>(r, "Patch Mem - Text in");
    bind_doc_class<ui_param_float_out>(r, "Patch Parameter - Level Out");
    // Pattern sequencers.
    bind_doc_class<CStepSeq2>(r, "Step Sequencer");
    // CPattSeq and the early CStepSeq get no names. The drum face depends on this class:
    // ctl_step_seq casts its sequencer to CDrumSeq to reach the row and step parameters.
    bind_doc_class<CDrumSeq>(r, "Drum Sequencer");

    // Value converters.
    bind_doc_class<ui_float_scaler>(r, "UiFloatScaler");
    bind_doc_class<ui_animation_scaler_db>(r, "UiAnimationScaleDb");
    bind_doc_class<ui_bitmap_frame>(r, "Image to Frame");
    bind_doc_class<ui_float_to_bool>(r, "Float To Bool");
    bind_doc_class<ui_int_to_list>(r, "Int to List");
    bind_doc_class<ui_text_to_float>(r, "Text To Float");

    // Steppers and spring.
    bind_doc_class<ui_incrementor>(r, "Increment");
    // Both names stay bound, each to its own class, so the 2 marks a second module and not a
    // replacement; "WaveShaper" and "WaveShaper2" are handled the same way.
    bind_doc_class<ui_incrementor2>(r, "Increment2");
    bind_doc_class<ui_spring>(r, "Spring");

    // List and bool fans.
    bind_doc_class<ui_bool_splitter>(r, "Bool Splitter");
    bind_doc_class<ui_bools_to_enum>(r, "Bools to List");
    bind_doc_class<ui_enum_to_bools>(r, "List To Bools");

    // The on-screen keyboard.
    bind_doc_class<Ctl_Keyboard2>(r, "KeyBoard");

    // Drawn editors.
    bind_doc_class<Ctl_Env_Edit>(r, "Multistage Env");

    // The wave shapers' editors.
    bind_doc_class<Ctl_WaveShape>(r, "WaveShaper");
    bind_doc_class<Ctl_WaveShape2>(r, "WaveShaper2");

    // The system command.
    bind_doc_class<ui_system_command>(r, "System Command2");

    // The analyser's and GenProg's faces.
    bind_doc_class<Ctl_FreqAn>(r, "Freq Analyser");
    // The groups here follow nearly the order of the registration list, apart from the pattern
    // sequencers, which come after the bridges here; comparing the two lists shows a class that is
    // bound but not registered.
    bind_doc_class<Ctl_GenProg>(r, "GenProg");
}
