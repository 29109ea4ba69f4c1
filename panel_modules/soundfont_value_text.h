#pragma once
// The value text of the SoundFont modules: the file name, then one record
// ",%3d %3d %1d" (bank, preset as a signed byte so that none reads -1,
// enabled flag) for each of the 16 MIDI channels, then a final ",".
//
// The table is read from the text's tail, so a file name holding a comma
// survives. A record may lack the enabled digit (older texts): it keeps the
// enabled flag of the record before it. A text whose tail is not such a
// table is a file name up to its first comma with the default table.

#include "modules/soundfont/SoundFontBank.h"

#include "framework/CString.h"

#include <array>

struct soundfont_value_text {
    using table = std::array<SoundFontBank::ChannelSelection, 16>;

    CString file_name;
    CString table_text; // from the comma that starts the table; may be empty
    bool has_table = false;
    table channels{};

    // Bank 0, preset 0, enabled on every channel; MIDI channel 10 (index
    // 9) on bank 128 where percussion asks for it.
    static table defaults(bool percussion_bank);
    static soundfont_value_text parse(const CString& text);
    static CString format(const CString& file_name, const table& channels);
    static CString format_table(const table& channels);
};
