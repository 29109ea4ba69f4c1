#pragma once
// The document side of the SoundFont modules: "Soundfont Oscillator"
// (Cosc_sf, channel 1 only) and "Soundfont Player" (Ctl_SamplePlay2, 16
// MIDI channels). Its value (one text slot, see soundfont_value_text.h)
// names the file and holds each channel's bank, preset and enabled flag.
// It loads the file into a SoundFontBank that its DSP modules take from the
// slot (GetSoundFontBank), and keeps its "Bank" and "Patch" plugs and their
// lists of choices in step with the file.
//
// A bank the DSP modules may hold is never changed here: its channel
// choices go to the slot and code 1 has the audio thread apply them. A new
// bank gets its table before it goes into the slot, and code 9 has the DSP
// modules take it. Enabled flags are atomics in the bank, written here.
//
// Its face (100 x 56, in the skin's "tty" font) shows the selected
// channel, bank and preset with a menu arrow per row, and "[LOAD]", which
// asks the application's file dialog for a bank.
//
// UI thread.

#include "framework/gui/gui_types.h"
#include "panel_modules/Ctl_SelfDrawing.h"
#include "modules/soundfont/SoundFontBank.h"
#include "modules/soundfont/soundfont_bank_slot.h"
#include "panel_modules/soundfont_value_text.h"

#include <cstdint>
#include <memory>

class Ctl_Soundfont_base : public Ctl_SelfDrawing {
    QV_DECLARE_SERIAL(Ctl_Soundfont_base)

public:
    enum mode_kind : uint8_t { mode_oscillator, mode_player };
    enum menu_kind : int { menu_channel, menu_bank, menu_preset };
    enum : int32_t { dsp_apply_selection = 1, dsp_new_bank = 9 };
    static constexpr int cmd_unload = 34924;
    static constexpr int cmd_menu_first = 34927;
    static constexpr int cmd_menu_last = 35126;
    static constexpr CSize face_size{100, 56};
    static constexpr COLORREF off_colour = RGB(220, 80, 50);
    static constexpr COLORREF rom_colour = RGB(240, 0, 0);

    explicit Ctl_Soundfont_base(Module_Info* type = nullptr, uint8_t mode = mode_oscillator);
    ~Ctl_Soundfont_base() override;

    // --- CDocOb / CUG / CControl ---------------------------------------------------
    // After a load the value is applied with the plugs left as stored.
    void Setup(bool loaded) override;
    // 34927.. by the menu kind of the last choice (channel, bank, preset),
    // 34924 unloads; others as a module.
    void DoCommand(CVisualOb* source, int command_id) override;
    // "Bank" and "Patch": the banks and presets of the loaded file.
    CString GetPlugEnumList(const CPlug2& plug, const CString& list_text) override;
    // A new value on "Bank" or "Patch" chooses as the menus do.
    void SendPlugValueToDsp(CPlug2* plug) override;
    // The value text is split, its file loaded and its table applied.
    void NotifyValueChanged(bool send) override;
    // The DSP modules' ROM indicator and the selections MIDI made.
    void Refresh() override;
    soundfont_bank_slot* GetSoundFontBank() override { return &slot_; }
    // "Unload Soundfont" while a bank is loaded.
    void AddContextMenuItems(CMenu* menu) override;

    // --- face (Ctl_Soundfont_face.cpp) ------------------------------------------------
    // A press activates the widget; its release runs OnClick.
    void OnLButtonUp(CVisualOb* widget, unsigned flags, int x, int y) override;
    void Paint(CVisualOb* widget, CDC* dc) override { PaintFace(widget, dc); }
    CSize GetSize() override { return face_size; }
    // "[LOAD]", the enabled box and the menu arrows, at a face point.
    void OnClick(CVisualOb* widget, CPoint p);
    void PaintFace(CVisualOb* widget, CDC* dc);
    // The row arrows' tops: channel, bank, preset (the oscillator: bank,
    // preset).
    int FirstRowTop() const { return IsMultiChannel() ? 3 : 15; }
    int MenuKindOfRow(int row) const { return IsMultiChannel() ? row : row + 1; }
    // The items of a row's menu: ids 34927 + channel index, bank or preset.
    void FillMenu(CMenu& menu, int kind) const;

    virtual bool IsMultiChannel() const { return mode_ == mode_player; }
    // The table takes every channel's bank and preset from the bank (the
    // flags stay); the plugs follow the selected channel's changes.
    virtual void SyncFromBank();

    // --- operations ------------------------------------------------------------------
    // Through the application ("sf2": disk, else the file embedded in the
    // patch). A name equal to the loaded one changes nothing.
    void LoadSoundFont(const CString& name);
    // Applies a channel table (the value text's tail) when it differs from
    // the one applied last.
    void ApplyValueText(const CString& table_text, bool in_setup = false);
    // The value text from the loaded name and the table, when the current
    // one names a file.
    void BuildValueText();
    void UpdateBankPlug();
    void UpdatePatchPlug();
    // As the menus choose: the selected channel's bank or preset.
    void ChooseChannel(int channel);
    void ChooseBank(int bank);
    void ChoosePreset(int preset);
    void ToggleChannelEnabled(int channel);
    void Unload();

    // --- state --------------------------------------------------------------------------
    SoundFontBank* GetBank() const { return bank_; }
    const CString& GetLoadedName() const { return loaded_name_; }
    const soundfont_value_text::table& GetTable() const { return table_; }
    int GetSelectedChannel() const { return selected_channel_; }
    int GetRomIndicator() const { return rom_indicator_; }
    void SetMenuKind(int kind) { menu_kind_ = kind; }

protected:
    uint8_t mode_ = mode_oscillator;

private:
    int played_channels() const { return IsMultiChannel() ? 16 : 1; }
    void OnValueSet(bool in_setup);
    // A bank no DSP module can hold yet: the new one, or any without a DSP
    // object.
    bool may_change_bank_directly() const { return bank_is_new_ || !GetDspObject(); }
    void PublishChoices();
    void HandOverNewBank();
    void ReleaseBank();
    CString BankList() const;
    CString PresetList() const;
    void ShowMenu(CVisualOb* widget, int kind, int top);
    void BrowseForBank();

    SoundFontBank* bank_ = nullptr; // with a reference of its own
    bool bank_is_new_ = false;      // loaded, not yet in the slot
    soundfont_bank_slot slot_;
    int rom_indicator_ = 0;
    int selected_channel_ = 0;
    int menu_kind_ = menu_channel;
    CString loaded_name_;
    CString applied_text_;
    soundfont_value_text::table table_ = soundfont_value_text::defaults(true);
    bool updating_plugs_ = false;
    // A dialog's answer after the module went finds this expired.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

class Cosc_sf : public Ctl_Soundfont_base {
    QV_DECLARE_SERIAL(Cosc_sf)

public:
    explicit Cosc_sf(Module_Info* type = nullptr);
};

class Ctl_SamplePlay2 : public Ctl_Soundfont_base {
    QV_DECLARE_SERIAL(Ctl_SamplePlay2)

public:
    explicit Ctl_SamplePlay2(Module_Info* type = nullptr);
};
