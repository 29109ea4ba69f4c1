#include "framework/gui/system_metrics.h"

#include "framework/gui/CFont.h"
#include "framework/gui/window_manager.h"

#include <array>
#include <memory>

namespace {

struct metric {
    int index, value;
};
constexpr metric metrics[] = {
    {SM_CXVSCROLL, 17}, {SM_CYHSCROLL, 17}, {SM_CYCAPTION, 23}, {SM_CXBORDER, 1},     {SM_CYBORDER, 1},
    {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3}, {SM_CYVTHUMB, 17},  {SM_CXHTHUMB, 17},    {SM_CXICON, 32},
    {SM_CYICON, 32},    {SM_CXCURSOR, 32},  {SM_CYCURSOR, 32},  {SM_CYMENU, 20},      {SM_CYVSCROLL, 17},
    {SM_CXHSCROLL, 17}, {SM_CXFRAME, 4},    {SM_CYFRAME, 4},    {SM_CXDOUBLECLK, 4},  {SM_CYDOUBLECLK, 4},
    {SM_CXEDGE, 2},     {SM_CYEDGE, 2},     {SM_CXSMICON, 16},  {SM_CYSMICON, 16},    {SM_CYSMCAPTION, 17},
    {SM_CXDRAG, 4},     {SM_CYDRAG, 4},
};

constexpr std::array<COLORREF, 31> colours = {
    0xC8C8C8, // scroll bar
    0x000000, // background
    0xD1B499, // active caption
    0xDBCDBF, // inactive caption
    0xF0F0F0, // menu
    0xFFFFFF, // window
    0x646464, // window frame
    0x000000, // menu text
    0x000000, // window text
    0x000000, // caption text
    0xB4B4B4, // active border
    0xFCF7F4, // inactive border
    0xABABAB, // application workspace
    0xD77800, // highlight
    0xFFFFFF, // highlight text
    0xF0F0F0, // button face
    0xA0A0A0, // button shadow
    0x6D6D6D, // grey text
    0x000000, // button text
    0x544E43, // inactive caption text
    0xFFFFFF, // button highlight
    0x696969, // 3-D dark shadow
    0xE3E3E3, // 3-D light
    0x000000, // info text
    0xE1FFFF, // info background
    0x000000, // (unused)
    0xCC6600, // hot light
    0xEAD1B9, // gradient active caption
    0xF2E4D7, // gradient inactive caption
    0xFF9933, // menu highlight
    0xF0F0F0, // menu bar
};

} // namespace

int GetSystemMetrics(int index) {
    if (index == SM_CXSCREEN) return qv::gui::screen_size().cx;
    if (index == SM_CYSCREEN) return qv::gui::screen_size().cy;
    for (const metric& m : metrics)
        if (m.index == index) return m.value;
    return 0;
}

COLORREF GetSysColor(int index) {
    if (index < 0 || index >= int(colours.size())) return 0;
    return colours[size_t(index)];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= int(colours.size())) return nullptr;
    static std::array<std::unique_ptr<CBrush>, colours.size()> brushes;
    auto& b = brushes[size_t(index)];
    if (!b) b = std::make_unique<CBrush>(colours[size_t(index)]);
    return b.get();
}

CGdiObject* GetStockObject(int id) {
    static CBrush white(RGB(255, 255, 255)), light(RGB(192, 192, 192)), grey(RGB(128, 128, 128)),
        dark(RGB(64, 64, 64)), black(RGB(0, 0, 0));
    static CBrush hollow;
    static bool hollow_made = hollow.CreateNullBrush();
    (void)hollow_made;
    static CPen white_pen(PS_SOLID, 1, RGB(255, 255, 255)), black_pen(PS_SOLID, 1, 0), null_pen(PS_NULL, 1, 0);
    switch (id) {
    case WHITE_BRUSH: return &white;
    case LTGRAY_BRUSH: return &light;
    case GRAY_BRUSH: return &grey;
    case DKGRAY_BRUSH: return &dark;
    case BLACK_BRUSH: return &black;
    case NULL_BRUSH: return &hollow;
    case WHITE_PEN: return &white_pen;
    case BLACK_PEN: return &black_pen;
    case NULL_PEN: return &null_pen;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
        // Made when first asked for: nothing of the font system starts before.
        static CFont gui_font, system_font;
        CFont& f = id == SYSTEM_FONT ? system_font : gui_font;
        if (f.IsEmpty()) f.CreateFont(id == SYSTEM_FONT ? 16 : -11, 0, 0, 0, id == SYSTEM_FONT ? FW_BOLD : FW_NORMAL,
                                      0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "sans-serif");
        return &f;
    }
    default: return nullptr;
    }
}
