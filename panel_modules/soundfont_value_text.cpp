/*
 * Splits a SoundFont module's value text into a file name and a 16-channel table, and joins the
 * two again. The parser walks back from the final comma, one record at a time; a single mismatch
 * drops the whole table in favour of the defaults. Only when all records match does a second pass
 * run forwards to fill the channels, because a missing enabled flag comes from the record before.
 */
#include "panel_modules/soundfont_value_text.h"

#include <string>

namespace {

constexpr int record_count = 16;
constexpr uint8_t none = 255;

// A right-aligned number of `width` characters: blanks, an optional minus,
// then at least one digit.
bool read_field(const std::string& s, size_t at, size_t width, int& value) {
    size_t i = at;
    const size_t end = at + width;
    while (i < end && s[i] == ' ') ++i;
    bool negative = false;
    if (i < end && s[i] == '-') negative = true, ++i;
    // Only blanks, or a lone minus, leave no digit to read.
    if (i == end) return false;
    int v = 0;
    for (; i < end; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        // Both calls pass a width of 3, so v stays within 999.
        v = v * 10 + (s[i] - '0');
    }
    value = negative ? -v : v;
    return true;
}

// The record of `length` characters (7 or 9) ending just before `comma`;
// its own comma stands before it.
bool read_record(const std::string& s, size_t comma, size_t length, int& bank, int& preset, int& enabled) {
    // The length is tested first because comma is unsigned and the subtraction would wrap round.
    if (comma < length + 1 || s[comma - length - 1] != ',') return false;
    const size_t at = comma - length;
    if (s[at + 3] != ' ' || !read_field(s, at, 3, bank) || !read_field(s, at + 4, 3, preset)) return false;
    // -1 marks a record without the digit; parse replaces it in its forward pass.
    enabled = -1;
    if (length == 9) {
        if (s[at + 7] != ' ' || s[at + 8] < '0' || s[at + 8] > '9') return false;
        enabled = s[at + 8] != '0';
    }
    return true;
}

} // namespace

soundfont_value_text::table soundfont_value_text::defaults(bool percussion_bank) {
    table t{};
    for (auto& c : t) c.bank = 0, c.preset = 0, c.enabled = 1;
    if (percussion_bank) t[9].bank = 128;
    return t;
}

soundfont_value_text soundfont_value_text::parse(const CString& text) {
    soundfont_value_text v;
    const std::string s = text.c_str();
    struct record {
        int bank, preset, enabled;
    } records[record_count];
    size_t comma = s.empty() ? 0 : s.size() - 1;
    bool whole = !s.empty() && s.back() == ',';
    for (int r = record_count - 1; whole && r >= 0; --r) {
        // A match moves comma to the one before the record: in ",  0   0 1," it goes from 10 to 0.
        record& rec = records[r];
        if (read_record(s, comma, 9, rec.bank, rec.preset, rec.enabled))
            comma -= 10;
        else if (read_record(s, comma, 7, rec.bank, rec.preset, rec.enabled))
            comma -= 8;
        else
            whole = false;
    }
    if (!whole) {
        const int first = text.Find(',');
        v.file_name = first < 0 ? text : text.Left(first);
        v.table_text = first < 0 ? CString() : text.Mid(first);
        v.channels = defaults(true);
        return v;
    }
    v.has_table = true;
    // comma now stands at the start of the table, so earlier commas stay in the file name.
    v.file_name = CString(s.substr(0, comma).c_str());
    v.table_text = CString(s.substr(comma).c_str());
    // Applies when the first record has no digit to inherit from.
    uint8_t enabled = 1;
    for (int r = 0; r < record_count; ++r) {
        const record& rec = records[r];
        if (rec.enabled >= 0) enabled = static_cast<uint8_t>(rec.enabled);
        SoundFontBank::ChannelSelection& c = v.channels[static_cast<size_t>(r)];
        c.bank = rec.bank >= 0 && rec.bank <= 255 ? static_cast<uint8_t>(rec.bank) : none;
        // A preset of -1 casts to 255, the same as none, and format_table's signed cast prints it
        // as -1 again.
        c.preset = rec.preset >= -1 && rec.preset <= 127 ? static_cast<uint8_t>(rec.preset) : none;
        c.enabled = enabled;
    }
    return v;
}

CString soundfont_value_text::format_table(const table& channels) {
    CString t;
    for (const auto& c : channels)
        t += CString::Formatted(",%3d %3d %1d", int(c.bank), int(static_cast<int8_t>(c.preset)), c.enabled ? 1 : 0);
    return t + ",";
}

CString soundfont_value_text::format(const CString& file_name, const table& channels) {
    return file_name + format_table(channels);
}
