/*
 * Turns a text value into a loaded bank with choices per channel, and turns choices made elsewhere
 * back into that text. A value change runs through OnValueSet, which loads the file, applies the
 * table and hands the bank over. Plug and menu choices change table_, go to the slot and, while a
 * bank and a DSP object exist, are announced with code 1; Refresh brings back what the engine
 * selected. All these paths meet in table_, from which the plugs and the text are rebuilt, while
 * applied_text_ and updating_plugs_ stop a change from coming round again.
 */
#include "panel_modules/Ctl_Soundfont_base.h"

#include "document/CPlug2.h"
#include "document/document_services.h"
#include "engine/Module_Info.h"
#include "engine/helpers.h"
#include "engine/notification_codes.h"
#include "engine/ug_base.h"
#include "framework/CFile.h"
#include "framework/message_box.h"
#include "modules/soundfont/ug_soundfont_user.h"

#include <memory>

QV_IMPLEMENT_SERIAL(Ctl_Soundfont_base, Ctl_SelfDrawing, 1)
QV_IMPLEMENT_SERIAL(Cosc_sf, Ctl_Soundfont_base, 1)
QV_IMPLEMENT_SERIAL(Ctl_SamplePlay2, Ctl_Soundfont_base, 1)

namespace {
constexpr int last_bank = 128;

// Presets are stored from 0 but shown from 1: preset 0 named Piano reads "  1 - Piano".
CString preset_item(int preset, const CString& name) {
    return CString::Formatted("%3d - %s", preset + 1, name.c_str());
}
} // namespace

Ctl_Soundfont_base::Ctl_Soundfont_base(Module_Info* type, uint8_t mode) : Ctl_SelfDrawing(type), mode_(mode) {
    // The player's value is the same in every program.
    if (mode == mode_player) SetSlotCapacity(1);
    SetDataType(SLOT_TEXT);
    PublishChoices();
}

Ctl_Soundfont_base::~Ctl_Soundfont_base() {
    // The DSP modules reach the slot on the audio thread: the engine goes
    // before the slot does.
    if (GetDspObject()) {
        application_services* app = GetApplication();
        if (app && app->IsEngineRunning()) app->StopEngine();
    }
    ReleaseBank();
}

Cosc_sf::Cosc_sf(Module_Info* type) : Ctl_Soundfont_base(type, mode_oscillator) {}

Ctl_SamplePlay2::Ctl_SamplePlay2(Module_Info* type) : Ctl_Soundfont_base(type, mode_player) {}

// --- the bank ---------------------------------------------------------------------------

void Ctl_Soundfont_base::ReleaseBank() {
    slot_.set(nullptr); // DSP modules keep what they took
    // This drops the module's own reference, taken in LoadSoundFont; the slot's reference is
    // separate.
    if (bank_) bank_->Release();
    bank_ = nullptr;
    bank_is_new_ = false;
    slot_.collect();
}

void Ctl_Soundfont_base::LoadSoundFont(const CString& name) {
    // The name is kept only after a successful load, so a file that failed is tried again the next
    // time the value is set.
    if (name == loaded_name_) return;
    loaded_name_ = CString();
    applied_text_ = "x"; // the next table is applied again
    ReleaseBank();

    auto* bank = new SoundFontBank;
    bank->AddRef();
    application_services* app = GetApplication();
    // The reason starts as "missing", so there is something to report even without an application
    // to open the file.
    qv::file_refusal refused{qv::file_refusal::missing, name, {}};
    std::unique_ptr<CFile> file(
        app ? app->OpenFile(name, "sf2", CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary, &refused)
            : nullptr);
    // Load answers true when it fails. The branch notes the reason while the file can still give
    // its path, then empties the pointer, so the test below catches both a file that didn't open
    // and one that didn't load.
    if (file && bank->Load(*file)) {
        const CString path = file->GetFilePath().IsEmpty() ? name : file->GetFilePath();
        refused = bank->LoadTooLarge() ? qv::file_refusal{qv::file_refusal::too_large, path, bank->LoadError()}
                                       : qv::file_refusal::unusable_file(path, bank->LoadError());
        file.reset();
    }
    if (!file) {
        bank->Release();
        // The module by its title, else its type; then the file and why.
        CString module = GetTitle();
        if (module.IsEmpty() && GetModuleType()) module = GetModuleType()->GetName();
        qv::message_box(module + ": Can't load file: " + refused.text(), "Corvalune",
                        qv::MB_OK | qv::MB_ICONINFORMATION);
    } else {
        bank_ = bank;
        // Until HandOverNewBank clears this, no DSP module can hold the bank and its channels may
        // be written directly.
        bank_is_new_ = true;
        loaded_name_ = name;
    }
    file.reset();
    CDocOb::Notify(NOTIFY_CONTENTS_CHANGED);
}

void Ctl_Soundfont_base::HandOverNewBank() {
    if (!bank_is_new_) return;
    bank_is_new_ = false;
    // The choices are in the slot before the bank is, so a module that takes the bank finds
    // matching choices.
    PublishChoices();
    slot_.set(bank_); // the slot's reference is taken here, before code 9
    if (GetDspObject()) NotifyDspClones(dsp_new_bank, 0);
}

void Ctl_Soundfont_base::PublishChoices() {
    for (int ch = 0; ch < 16; ++ch) {
        const auto& c = table_[static_cast<size_t>(ch)];
        slot_.set_choice(ch, c.bank, c.preset);
    }
    slot_.set_selected_channel(selected_channel_);
}

void Ctl_Soundfont_base::Unload() {
    // The bank goes first: the empty text must not apply a default table to
    // the bank the DSP modules still play.
    ReleaseBank();
    // The players let go of it too (the slot is empty now): what the face
    // says is what plays.
    if (GetDspObject()) NotifyDspClones(dsp_new_bank, 0);
    loaded_name_ = CString();
    SetSlotText(-1, CString());
    CDocOb::Notify(NOTIFY_CONTENTS_CHANGED);
    // The value is empty by now, so BuildValueText returns early in both calls and the file name
    // can't come back.
    UpdateBankPlug();
    UpdatePatchPlug();
}

// --- value text ---------------------------------------------------------------------------

void Ctl_Soundfont_base::Setup(bool loaded) {
    Ctl_SelfDrawing::Setup(loaded);
    if (loaded) OnValueSet(true);
}

void Ctl_Soundfont_base::NotifyValueChanged(bool send) {
    CControl::NotifyValueChanged(send);
    OnValueSet(false);
}

void Ctl_Soundfont_base::OnValueSet(bool in_setup) {
    const soundfont_value_text v = soundfont_value_text::parse(GetSlotText(-1));
    // The order of these steps matters: a bank loaded here is still new while its table is
    // applied, so the table is written straight into it before the DSP modules can take it. A text
    // without a file name leaves the present bank loaded.
    if (!v.file_name.IsEmpty()) LoadSoundFont(v.file_name);
    ApplyValueText(v.table_text, in_setup);
    HandOverNewBank();
}

void Ctl_Soundfont_base::ApplyValueText(const CString& table_text, bool in_setup) {
    // Without a bank the text is not marked as applied, so the same table still takes effect once
    // a bank loads.
    if (!bank_ || table_text == applied_text_) return;
    applied_text_ = table_text;
    // The parser expects a file name before the table, and "x" fills that place.
    const soundfont_value_text v = soundfont_value_text::parse("x" + table_text);
    table_ = v.channels; // without a table: the defaults, channel 10 on bank 128
    const bool direct = may_change_bank_directly();
    for (int ch = 0; ch < played_channels(); ++ch) {
        const auto& c = table_[static_cast<size_t>(ch)];
        if (direct) {
            bank_->SetChannelBank(ch, c.bank);
            bank_->SetChannelPreset(ch, c.preset);
        }
        bank_->SetChannelEnabled(ch, c.enabled != 0);
    }
    PublishChoices();
    // The DSP modules may be playing this bank, so the loop left its selections alone and the
    // audio thread takes them from the slot.
    if (!direct) NotifyDspClones(dsp_apply_selection, 0);
    if (!in_setup) {
        UpdateBankPlug();
        UpdatePatchPlug();
    }
}

void Ctl_Soundfont_base::BuildValueText() {
    if (soundfont_value_text::parse(GetSlotText(-1)).file_name.IsEmpty()) return;
    const CString table = soundfont_value_text::format_table(table_);
    // Noted before the text is set: if that leads back to NotifyValueChanged, name and table both
    // match and nothing is applied twice.
    applied_text_ = table; // it is the table in force
    SetSlotText(-1, loaded_name_ + table);
}

// --- plugs --------------------------------------------------------------------------------

void Ctl_Soundfont_base::UpdateBankPlug() {
    const auto& c = table_[static_cast<size_t>(selected_channel_)];
    if (CPlug2* p = FindPlugByName("Bank")) {
        // Setting the text can reach SendPlugValueToDsp, which would take it for a user's choice;
        // the flag makes it stop after the base call.
        updating_plugs_ = true;
        p->SetValueText(CString::Formatted("%d", int(c.bank)));
        updating_plugs_ = false;
        p->Query(p, QUERY_VALUE_CHANGED);
    }
    // The preset list depends on the bank, so "Patch" has to offer new items even if its value
    // stays.
    if (CPlug2* p = FindPlugByName("Patch")) p->Query(p, QUERY_ENUM_LIST_CHANGED);
    BuildValueText();
}

void Ctl_Soundfont_base::UpdatePatchPlug() {
    const auto& c = table_[static_cast<size_t>(selected_channel_)];
    if (CPlug2* p = FindPlugByName("Patch")) {
        updating_plugs_ = true;
        // The preset is kept in an unsigned byte, so -1 is stored as 255 and the cast turns it
        // back into -1.
        p->SetValueText(CString::Formatted("%d", int(static_cast<int8_t>(c.preset))));
        updating_plugs_ = false;
        p->Query(p, QUERY_VALUE_CHANGED);
    }
    BuildValueText();
}

void Ctl_Soundfont_base::SendPlugValueToDsp(CPlug2* plug) {
    CControl::SendPlugValueToDsp(plug);
    if (!plug || updating_plugs_) return;
    const CString name = plug->GetName();
    if (name != "Bank" && name != "Patch") return;
    const int value = text_to_int(plug->GetValueText());
    if (name == "Bank")
        ChooseBank(value);
    else
        ChoosePreset(value);
}

CString Ctl_Soundfont_base::BankList() const {
    CString list;
    for (int b = 0; b <= last_bank; ++b) {
        if (bank_->IsRomOnlyBank(b)) continue;
        if (!list.IsEmpty()) list += ",";
        list += CString::Formatted("Bank %3d=%d", b, b);
    }
    return list.IsEmpty() ? CString("Bank 0") : list;
}

CString Ctl_Soundfont_base::PresetList() const {
    const int bank = table_[static_cast<size_t>(selected_channel_)].bank;
    CString list;
    // The value an item gets without "=n" is one more than the item before it, so the number is
    // written only after a gap. Presets 0, 1 and 5 named A, B and C give "  1 - A,  2 - B,  6 -
    // C=5".
    int implicit = 0;
    for (int p = 0; p < 128; ++p) {
        if (bank_->GetPresetSampleState(bank, p) != 0) continue;
        if (!list.IsEmpty()) list += ",";
        // Every item's value is its preset number.
        const CString name = bank_->GetPresetName(bank, p);
        list += p == implicit ? preset_item(p, name) : preset_item(p, name) + CString::Formatted("=%d", p);
        implicit = p + 1;
    }
    return list;
}

CString Ctl_Soundfont_base::GetPlugEnumList(const CPlug2& plug, const CString& list_text) {
    const CString name = plug.GetName();
    if (name != "Bank" && name != "Patch") return CControl::GetPlugEnumList(plug, list_text);
    if (!bank_ || GetSlotText(-1).IsEmpty()) return "<none>";
    const CString list = name == "Bank" ? BankList() : PresetList();
    return list.IsEmpty() ? CString("<none>") : list;
}

// --- choices ------------------------------------------------------------------------------

void Ctl_Soundfont_base::ChooseChannel(int channel) {
    if (channel < 0 || channel > 15) return;
    // The oscillator plays only the first channel, so any valid choice becomes 0 there.
    selected_channel_ = IsMultiChannel() ? channel : 0;
    slot_.set_selected_channel(selected_channel_);
}

void Ctl_Soundfont_base::ChooseBank(int bank) {
    auto& c = table_[static_cast<size_t>(selected_channel_)];
    // The table holds the bank in a byte, hence the limit of 255. An unchanged bank ends here,
    // which also stops echoes from the plugs.
    if (bank < 0 || bank > 255 || c.bank == bank) return;
    c.bank = static_cast<uint8_t>(bank);
    if (bank_ && may_change_bank_directly()) bank_->SetChannelBank(selected_channel_, bank);
    PublishChoices();
    UpdateBankPlug();
    // If the new bank can't offer the current preset, the lowest one it can offer is chosen: with
    // only 3 and 7 available, 3. If it offers none, the preset stays.
    if (bank_ && bank_->GetPresetSampleState(bank, static_cast<int8_t>(c.preset)) != 0) {
        for (int p = 0; p < 128; ++p) {
            if (bank_->GetPresetSampleState(bank, p) != 0) continue;
            ChoosePreset(p);
            break;
        }
    }
    // This is needed even when ChoosePreset has sent the code, because a bank can change while its
    // preset stays.
    if (bank_ && GetDspObject()) NotifyDspClones(dsp_apply_selection, 0);
    CDocOb::Notify(NOTIFY_CONTENTS_CHANGED);
}

void Ctl_Soundfont_base::ChoosePreset(int preset) {
    auto& c = table_[static_cast<size_t>(selected_channel_)];
    // The comparison is made on the stored byte, so -1 matches a stored 255 and counts as
    // unchanged.
    if (preset < -1 || preset > 127 || c.preset == static_cast<uint8_t>(preset)) return;
    c.preset = static_cast<uint8_t>(preset);
    if (bank_ && may_change_bank_directly()) bank_->SetChannelPreset(selected_channel_, preset);
    PublishChoices();
    UpdatePatchPlug();
    if (bank_ && GetDspObject()) NotifyDspClones(dsp_apply_selection, 0);
    CDocOb::Notify(NOTIFY_CONTENTS_CHANGED);
}

void Ctl_Soundfont_base::ToggleChannelEnabled(int channel) {
    if (!bank_ || !IsMultiChannel() || channel < 0 || channel > 15) return;
    auto& c = table_[static_cast<size_t>(channel)];
    c.enabled = c.enabled ? 0 : 1;
    // Unlike a bank or preset, the flag goes straight into a playing bank and needs no code.
    bank_->SetChannelEnabled(channel, c.enabled != 0);
    BuildValueText();
    CDocOb::Notify(NOTIFY_CONTENTS_CHANGED);
}

void Ctl_Soundfont_base::DoCommand(CVisualOb* source, int command_id) {
    if (command_id == cmd_unload) {
        Unload();
        return;
    }
    if (command_id < cmd_menu_first || command_id > cmd_menu_last) {
        CControl::DoCommand(source, command_id);
        return;
    }
    // The 200 ids give 0 to 199, enough for bank 128. With the channel menu, 34936 gives 9, the
    // tenth channel.
    const int v = command_id - cmd_menu_first;
    if (menu_kind_ == menu_channel)
        ChooseChannel(v);
    else if (menu_kind_ == menu_bank)
        ChooseBank(v);
    else
        ChoosePreset(v);
    CDocOb::Notify(NOTIFY_CONTENTS_CHANGED);
}

// --- refresh ------------------------------------------------------------------------------

void Ctl_Soundfont_base::Refresh() {
    slot_.collect();
    ug_base* dsp = GetDspObject();
    if (!dsp) return;
    Ctl_SelfDrawing::Refresh();
    if (auto* user = dynamic_cast<ug_soundfont_user*>(dsp)) rom_indicator_ = user->rom_indicator;
    SyncFromBank();
    CDocOb::Notify(NOTIFY_CONTENTS_CHANGED);
}

void Ctl_Soundfont_base::SyncFromBank() {
    // A bank not yet handed over carries no selections from the engine, and reading it would
    // overwrite the table meant for it.
    if (!bank_ || bank_is_new_) return;
    // This is a copy, since the loop overwrites the entry it is compared with.
    const auto before = table_[static_cast<size_t>(selected_channel_)];
    for (int ch = 0; ch < played_channels(); ++ch) {
        const SoundFontBank::ChannelSelection s = bank_->GetChannelSelection(ch);
        table_[static_cast<size_t>(ch)].bank = s.bank;
        table_[static_cast<size_t>(ch)].preset = s.preset;
    }
    // The slot must follow the engine's selections, or the next code 1 would bring back the older
    // choices.
    PublishChoices();
    const auto& now = table_[static_cast<size_t>(selected_channel_)];
    // Each plug is rewritten only for its own change: a MIDI program change from 4 to 9 in the
    // same bank touches "Patch" alone.
    if (now.bank != before.bank) UpdateBankPlug();
    if (now.preset != before.preset) UpdatePatchPlug();
}
