/*
 * Makes white drawing surfaces and turns their pixels into rows of characters, so a test can
 * compare a drawing as text.
 */
#include "pixel_art_fixture.h"

namespace qv::gui::test {

canvas::canvas(int w, int h, dib_rows rows) {
    bitmap.CreateSection(w, h, rows);
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&bitmap);
    CBrush white(RGB(255, 255, 255));
    // Filled white at the start, so pixels a test never draws on read as '.'.
    dc.FillRect(CRect(0, 0, w, h), &white);
}

std::vector<std::string> art(const CBitmap& b) {
    std::vector<std::string> rows;
    for (int y = 0; y < b.GetHeight(); ++y) {
        std::string r;
        for (int x = 0; x < b.GetWidth(); ++x) {
            uint32_t p = b.GetPixel(x, y);
            r += p == paper ? '.' : p == ink ? '#' : '?';
        }
        rows.push_back(r);
    }
    return rows;
}

std::string art_text(const CBitmap& b) {
    std::string s;
    for (const std::string& r : art(b)) s += r + "\n";
    return s;
}

} // namespace qv::gui::test
