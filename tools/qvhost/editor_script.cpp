/*
 * Turns a script into a list of steps, one for each line that is neither blank nor a comment.
 * parse_editor_script removes comments and picks out the step's name, read_step reads the
 * arguments that step takes, and line_reader splits words, checks ranges and throws usage errors
 * that start with the script's name and line number. Nothing is played here: the first bad line
 * throws, and the caller gets no steps at all.
 */
#include "tools/qvhost/editor_script.h"

#include "framework/number_text.h"
#include "tools/qvhost/host_error.h"

#include <cctype>
#include <cmath>
#include <istream>
#include <sstream>

namespace qvhost {

namespace {

// character is 0 for keys that type nothing, such as the arrows.
struct named_key {
    const char* name;
    uint32_t code;
    uint32_t character;
};

constexpr named_key named_keys[] = {
    {"Return", 13, 13}, {"Tab", 9, 9},       {"Escape", 27, 27},   {"Space", 32, 32},  {"Backspace", 8, 8},
    {"Delete", 46, 0},  {"Left", 37, 0},     {"Up", 38, 0},        {"Right", 39, 0},   {"Down", 40, 0},
    {"Home", 36, 0},    {"End", 35, 0},      {"PageUp", 33, 0},    {"PageDown", 34, 0},
};

class line_reader {
public:
    line_reader(const std::string& text, const std::string& where) : in_(text), where_(where) {}

    [[noreturn]] void fail(const std::string& what) const { throw host_error(exit_code::usage, where_ + ": " + what); }
    // Skipping white space runs into the end of the text when nothing else is left, and that sets
    // eof. Trailing blanks therefore do not count as more.
    bool more() {
        in_ >> std::ws;
        return !in_.eof();
    }
    std::string word(const char* what) {
        std::string w;
        if (!(in_ >> w)) fail(std::string("missing ") + what);
        return w;
    }
    double number(const char* what) {
        const std::string w = word(what);
        int used = 0;
        const double v = qv::parse_double(w.c_str(), &used);
        // used must reach the end of the word, so "12px" is refused.
        if (used != static_cast<int>(w.size()) || !std::isfinite(v)) fail("'" + w + "' is not a number");
        return v;
    }
    int whole(const char* what, int lo, int hi) {
        const double v = number(what);
        // The range is tested on the double, before the cast, so a huge number cannot overflow the
        // int. For x, 2.5 fails on its floor and 20000 on the upper limit.
        if (v != std::floor(v) || v < lo || v > hi)
            fail(std::string(what) + " is a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return static_cast<int>(v);
    }
    // Drops leading white space but keeps blanks inside and at the end, so text to type may
    // contain them. Gives an empty string when nothing is left.
    std::string rest() {
        in_ >> std::ws;
        std::string r;
        std::getline(in_, r);
        return r;
    }
    void end() {
        if (more()) fail("'" + rest() + "' after the step");
    }

private:
    std::istringstream in_;
    std::string where_;
};

constexpr int max_coordinate = 16384;

void read_key(line_reader& r, editor_step& s) {
    const std::string name = r.word("a key");
    // The key code uses the upper case letter and the character keeps the case as written: "a"
    // gives 65 and 97, "A" gives 65 and 65.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        s.key_code = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(name[0])));
        s.character = static_cast<uint32_t>(static_cast<unsigned char>(name[0]));
        return;
    }
    for (const named_key& k : named_keys)
        if (name == k.name) {
            s.key_code = k.code;
            s.character = k.character;
            return;
        }
    // "F5" gives 111 + 5 = 116 and leaves character at its default. A lone "F" was already taken
    // as a letter above, and "F13" falls through to the error.
    if (name.size() >= 2 && name[0] == 'F') {
        int used = 0;
        const long n = qv::parse_long32(name.c_str() + 1, 10, &used);
        if (used == static_cast<int>(name.size()) - 1 && n >= 1 && n <= 12) {
            s.key_code = static_cast<uint32_t>(111 + n);
            return;
        }
    }
    r.fail("no key '" + name + "' (a letter, a digit, Return, Tab, Escape, Space, Backspace, Delete, the arrows, "
           "Home, End, PageUp, PageDown or F1 to F12)");
}

editor_step read_step(line_reader& r, const std::string& command) {
    editor_step s;
    auto point = [&](int& x, int& y) {
        x = r.whole("x", -max_coordinate, max_coordinate);
        y = r.whole("y", -max_coordinate, max_coordinate);
    };
    if (command == "click") {
        s.kind = editor_step::click;
        point(s.x, s.y);
        if (r.more()) {
            const std::string b = r.word("a button");
            if (b == "left") s.button = 1;
            else if (b == "right") s.button = 2;
            else if (b == "middle") s.button = 3;
            else r.fail("the button is left, right or middle");
        }
    } else if (command == "drag") {
        s.kind = editor_step::drag;
        point(s.x, s.y);
        point(s.to_x, s.to_y);
        // A drag without a step count uses 8.
        s.count = r.more() ? r.whole("the steps", 1, 1000) : 8;
    } else if (command == "key") {
        s.kind = editor_step::key;
        read_key(r, s);
    } else if (command == "char") {
        s.kind = editor_step::chars;
        s.text = r.rest();
        if (s.text.empty()) r.fail("char needs the characters to type");
    } else if (command == "wheel") {
        s.kind = editor_step::wheel;
        point(s.x, s.y);
        s.count = r.whole("the notches", -100, 100);
    } else if (command == "idle") {
        s.kind = editor_step::idle;
        s.count = r.whole("the idle calls", 0, 100000);
    } else if (command == "wait") {
        s.kind = editor_step::wait;
        s.count = r.whole("the milliseconds", 0, 3600000);
    } else if (command == "snapshot") {
        s.kind = editor_step::snapshot;
        s.text = r.rest();
        if (s.text.empty()) r.fail("snapshot needs a file");
    } else if (command == "render" || command == "play") {
        s.kind = command == "play" ? editor_step::play : editor_step::render;
        s.seconds = r.number("the seconds");
        if (!(s.seconds > 0 && s.seconds <= 3600)) r.fail(command + " takes more than 0 and at most 3600 seconds");
    } else {
        r.fail("unknown step '" + command + "' (click, drag, key, char, wheel, idle, wait, snapshot, render, play)");
    }
    // Refuses leftover words for every step. After char and snapshot nothing can remain, as rest()
    // took the whole line.
    r.end();
    return s;
}

} // namespace

std::vector<editor_step> parse_editor_script(std::istream& in, const std::string& name) {
    std::vector<editor_step> steps;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const size_t hash = text.find('#');
        // A "char" line keeps its "#"s: they are characters to type.
        const std::string where = name + ":" + std::to_string(line);
        // A first reader only looks at the step's name, because whether "#" starts a comment
        // depends on it. "click 5 5 # ok" is then cut to "click 5 5 ", while "char #1" stays
        // whole; a snapshot's file name cannot hold a "#".
        line_reader probe(text, where);
        if (!probe.more()) continue;
        const std::string command = probe.word("a step");
        if (command != "char" && hash != std::string::npos) text.erase(hash);
        // For a line that starts with "#" the first word is part of the comment, not a step.
        if (command[0] == '#') continue;
        line_reader r(text, where);
        if (!r.more()) continue;
        r.word("a step");
        editor_step s = read_step(r, command);
        // Counts from 1 and includes blank and comment lines, so it matches the line in the script
        // file.
        s.line = line;
        steps.push_back(std::move(s));
    }
    return steps;
}

} // namespace qvhost
