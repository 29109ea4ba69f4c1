/*
 * Ranks valid names by how few edits, ignoring case, separate them from a mistyped one, and words
 * the best as the tail of an error message. did_you_mean asks nearest_names for its picks; that
 * scores each candidate with distance and tries the looser test of related just on those too far
 * off.
 */
#include "tools/patchwriter/nearest_names.h"

#include <algorithm>
#include <cctype>

namespace qv::patch {

namespace {

char fold(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Edits (insert, delete, replace, swap of neighbours) from a to b, ignoring case.
size_t distance(std::string_view a, std::string_view b) {
    // Three rolling rows of the edit table: `before` belongs to i - 2, `row` to i - 1, and `now`
    // is being filled.
    std::vector<size_t> before(b.size() + 1), row(b.size() + 1), now(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        now[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = fold(a[i - 1]) == fold(b[j - 1]);
            now[j] = std::min({row[j] + 1, now[j - 1] + 1, row[j - 1] + (same ? 0 : 1)});
            // Swapped neighbours cost one edit: "Ptich" is 1 from "Pitch", where two replacements
            // would make 2.
            if (i > 1 && j > 1 && fold(a[i - 1]) == fold(b[j - 2]) && fold(a[i - 2]) == fold(b[j - 1]))
                now[j] = std::min(now[j], before[j - 2] + 1);
        }
        before.swap(row);
        row.swap(now);
    }
    return row[b.size()];
}

bool holds(std::string_view text, std::string_view part) {
    // Parts under three letters would turn up by chance in too many names.
    if (part.size() < 3 || part.size() > text.size()) return false;
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                          [](char x, char y) { return fold(x) == fold(y); });
    return it != text.end();
}

size_t common_prefix(std::string_view a, std::string_view b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && fold(a[n]) == fold(b[n])) ++n;
    return n;
}

// Not within a few edits, but one holds the other or they start alike
// ("Osc" and "Oscillator", "program_count" and "programs").
bool related(std::string_view wrong, std::string_view candidate) {
    if (holds(candidate, wrong) || holds(wrong, candidate)) return true;
    // "program_count" and "programs" share 7 letters, and max(4, 8 / 2) = 4 are needed.
    return common_prefix(wrong, candidate) >= std::max<size_t>(4, std::min(wrong.size(), candidate.size()) / 2);
}

} // namespace

std::vector<std::string> nearest_names(std::string_view wrong, const std::vector<std::string>& candidates,
                                       size_t limit) {
    // A third of the name may be wrong, at least one letter.
    const size_t allowed = std::max<size_t>(1, (wrong.size() + 1) / 3);
    struct scored {
        size_t score;
        size_t order;
    };
    std::vector<scored> found;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string& c = candidates[i];
        if (c == wrong) continue;
        // For "Pitchh" allowed is (6 + 1) / 3 = 2; a merely related name scores 3, so it sorts
        // behind the near misses.
        const size_t d = distance(wrong, c);
        if (d <= allowed)
            found.push_back({d, i});
        else if (related(wrong, c))
            found.push_back({allowed + 1, i});
    }
    // Stable, so equal scores keep the order of the candidates.
    std::stable_sort(found.begin(), found.end(), [](const scored& a, const scored& b) { return a.score < b.score; });
    std::vector<std::string> out;
    for (const scored& s : found) {
        if (out.size() == limit) break;
        // A name listed twice is suggested once and uses up one place of the limit.
        if (std::find(out.begin(), out.end(), candidates[s.order]) == out.end()) out.push_back(candidates[s.order]);
    }
    return out;
}

std::string did_you_mean(std::string_view wrong, const std::vector<std::string>& candidates) {
    const std::vector<std::string> near = nearest_names(wrong, candidates);
    if (near.empty()) return {};
    std::string text = " (did you mean ";
    for (size_t i = 0; i < near.size(); ++i) {
        if (i > 0) text += i + 1 == near.size() ? " or " : ", ";
        text += "\"" + near[i] + "\"";
    }
    return text + "?)";
}

} // namespace qv::patch
