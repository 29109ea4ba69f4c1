#pragma once
// Suggestions for a misspelt name: the valid names closest to it, for
// messages such as "no plug \"Pitchh\" (did you mean \"Pitch\"?)".

#include <string>
#include <string_view>
#include <vector>

namespace qv::patch {

// Up to `limit` candidates, closest first (then in the order given): those
// within a few edits of the name, ignoring case, then those that hold it,
// that it holds, or that start as it does.
std::vector<std::string> nearest_names(std::string_view wrong, const std::vector<std::string>& candidates,
                                       size_t limit = 3);

// " (did you mean \"A\" or \"B\"?)", or "" when nothing is close.
std::string did_you_mean(std::string_view wrong, const std::vector<std::string>& candidates);

} // namespace qv::patch
