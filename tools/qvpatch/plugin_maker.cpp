/*
 * Turns a JSON patch description into a plug-in made of two files with the same stem: a copy of
 * the patch player library and the built patch as a .dat beside it. make_plugin runs the steps in
 * order: it checks the name, parses and builds the patch in memory, finds the player, prepares the
 * folder, decides whether existing files may be replaced, and only then writes. Messages go to err
 * and the result is an exit code: 2 for an unusable name, 1 for any other failure, 0 for success.
 * Along the way the description is searched for commands and embedded native libraries, which the
 * closing note reports to the user.
 */
#include "tools/qvpatch/plugin_maker.h"

#include "framework/os.h"
#include "framework/os_files.h"
#include "framework/utf8_path.h"
#include "tools/common/replacing_file.h"
#include "tools/patchbuilder/patch_builder.h"
#include "tools/patchwriter/json.h"
#include "tools/qvpatch/module_libraries.h"
#include "tools/qvpatch/player_marker.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string_view>
#include <vector>

namespace qv::patch {

namespace {

// The system's library names: the player and the copies made of it.
#if defined(_WIN32)
constexpr const char* library_suffix = ".dll";
#else
constexpr const char* library_suffix = ".so";
#endif
const std::string player_file_name = std::string("corvalune_player") + library_suffix;

bool exists(const std::string& path) {
    qv::file_status st;
    return qv::status_of(CString(path), st);
}

bool is_folder(const std::string& path) {
    qv::file_status st;
    return qv::status_of(CString(path), st) && st.directory;
}

// In one read: the player is tens of megabytes in a sanitizer build.
std::vector<char> read_bytes(const std::string& path) {
    // Opening at the end (ate) lets tellg report the size, so the buffer is allocated once. Binary
    // mode keeps the bytes unchanged, which both the library copy and the marker search rely on.
    std::ifstream in(qv::utf8_path(path), std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot open '" + path + "'");
    const std::streamoff size = in.tellg();
    // tellg returns -1 on failure; cast to size_t that would ask for an enormous buffer.
    if (size < 0) throw std::runtime_error("cannot read '" + path + "'");
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    // A read that comes up short sets the stream's fail state, so a file that shrank meanwhile is
    // reported and not returned half filled. An empty file passes and gives an empty vector.
    if (!in.read(bytes.data(), size)) throw std::runtime_error("cannot read '" + path + "'");
    return bytes;
}

bool holds_player_marker(const std::vector<char>& bytes) {
    // The view leaves out the literal's closing null, so the marker matches wherever it stands in
    // the library, whatever byte follows it.
    const std::string_view marker = QV_PLAYER_MARKER;
    return std::search(bytes.begin(), bytes.end(), std::boyer_moore_horspool_searcher(marker.begin(), marker.end())) !=
           bytes.end();
}

bool is_player_copy(const std::string& path) {
    try {
        return holds_player_marker(read_bytes(path));
    } catch (const std::runtime_error&) {
        // A file that cannot be read counts as foreign, so make_plugin will not replace it without
        // --force.
        return false;
    }
}

// "patches/Lead.json" gives "Lead". A bare ".json" keeps its name because the size test is strict,
// and a path ending in a slash gives an empty name; make_plugin refuses both.
std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of(std::string("/") + qv::native_separator);
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string json = ".json";
    if (name.size() > json.size() && name.compare(name.size() - json.size(), json.size(), json) == 0)
        name.resize(name.size() - json.size());
    return name;
}

// Only text is lowered, so end must be passed in lower case: "Synth.DLL" matches ".dll", but
// nothing would match ".DLL".
bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
    // Keeps the subtraction below from pointing before the start of text.
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// What a patch file outside the library may do only once its user allows
// it: run commands, load libraries it carries (module libraries, and the
// libraries of nested plug-ins: the loader holds back every file that is
// native code).
struct trusted_content {
    std::string command; // the type of the first command module met; empty: none
    // Names are kept as met, duplicates included.
    std::vector<std::string> module_libraries, plugin_libraries; // embedded files, in order
};

// The extension is enough on its own; the contents are looked at only when the name says nothing,
// which catches a library stored under another name.
bool names_code(const json::value& file, const std::string& name) {
    for (const char* ext : {".so", ".dll"})
        if (ends_with_ignoring_case(name, ext)) return true;
    // Code by its first bytes: an ELF or a Windows image.
    const json::value* data = file.find("data");
    if (!data || !data->is_string()) return false;
    std::string head;
    // Collects the first eight hex digits, that is four bytes, in lower case and skips every other
    // character, so spaces or line breaks between digits do not hide the signature. "4D 5A 90 00"
    // becomes "4d5a9000", which matches by its first four digits.
    for (char c : data->as_string()) {
        if (head.size() == 8) break;
        if (std::isxdigit(static_cast<unsigned char>(c)))
            head.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return head == "7f454c46" || head.rfind("4d5a", 0) == 0;
}

// Walks the whole document depth first and adds to found, so patches nested at any depth are
// covered. An object's own "type" is looked at before its members, which makes an outer command
// module win over one inside it.
void look_for_trusted_content(const json::value& v, trusted_content& found) {
    if (v.is_array()) {
        for (const json::value& item : v.as_array()) look_for_trusted_content(item, found);
        return;
    }
    if (!v.is_object()) return;
    if (const json::value* type = v.find("type"); type && type->is_string())
        if ((type->as_string() == "OS Command" || type->as_string() == "System Command2") &&
            found.command.empty())
            found.command = type->as_string();
    // The .qvm and .qvp test comes first, so such a file is listed as a module library and never
    // also as a plug-in library, even if its data begins like native code. Files that fit neither
    // test are left out of the note.
    if (const json::value* files = v.find("embedded_files"); files && files->is_array())
        for (const json::value& f : files->as_array())
            if (const json::value* name = f.find("name"); name && name->is_string()) {
                const std::string& n = name->as_string();
                if (ends_with_ignoring_case(n, ".qvm") || ends_with_ignoring_case(n, ".qvp"))
                    found.module_libraries.push_back(n);
                else if (names_code(f, n))
                    found.plugin_libraries.push_back(n);
            }
    for (const auto& member : v.members()) look_for_trusted_content(member.second, found);
}

// "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    // The last item is joined with "and", the ones between with a comma; a single item stands
    // alone. trusted_note uses this both for the names within a kind and for the finished phrases.
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// What the patch holds that waits for "qvpatch trust", each library by name;
// empty when nothing does.
std::string trusted_note(const trusted_content& t) {
    std::vector<std::string> parts;
    if (!t.command.empty()) {
        // Picks the article from the first letter: an "OS Command", but a "System Command2". The
        // test for an empty command above makes index 0 valid.
        const bool vowel = std::string("AEIOU").find(t.command[0]) != std::string::npos;
        parts.push_back((vowel ? "an \"" : "a \"") + t.command + "\"");
    }
    // Adds one phrase per kind and nothing for an empty list: a single x.qvm gives "the embedded
    // module library x.qvm", while two names give "libraries" and are joined by listed.
    const auto libraries = [&](const std::vector<std::string>& names, const char* kind) {
        if (names.empty()) return;
        parts.push_back(std::string("the embedded ") + kind + (names.size() > 1 ? " libraries " : " library ") +
                        listed(names));
    };
    libraries(t.module_libraries, "module");
    libraries(t.plugin_libraries, "plug-in");
    return listed(parts);
}

// The description must make a whole plug-in document.
void check_plugin_description(const std::string& text) {
    // Two forms pass: "patch" together with "document", or "document" alone. A bare "patch", which
    // lacks the header, and an object with neither key each get their own message.
    const json::value doc = json::parse(text);
    const json::value* patch = doc.is_object() ? doc.find("patch") : nullptr;
    if (patch && !doc.find("document"))
        patch->fail("a plug-in needs the \"document\" header beside \"patch\" (at least \"unique_id\", the "
                    "four characters hosts know the plug-in by)");
    if (!patch && !doc.find("document"))
        doc.fail("a plug-in needs a whole document: the \"patch\" form with its \"document\" header");
}

std::string read_text(const std::string& path) {
    const std::vector<char> bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// Looks relative to the running program, so the current folder plays no part. An empty result
// means not found, and make_plugin turns that into a message that names --player.
std::string find_player_library() {
    const std::string self(qv::executable_path());
    const size_t slash = self.find_last_of(std::string("/") + qv::native_separator);
    if (slash == std::string::npos) return {};
    // For /usr/bin/qvpatch this is /usr/bin, and the first candidate is
    // /usr/bin/../lib/corvalune/corvalune_player.so. The installed place is tried before the build
    // tree.
    const std::string dir = self.substr(0, slash);
    // Installed: PREFIX/bin/qvpatch and PREFIX/lib/corvalune/; built:
    // BUILD/tools/qvpatch/qvpatch and BUILD/.
    for (const std::string& candidate : {dir + "/../lib/corvalune/" + player_file_name,
                                         dir + "/../../" + player_file_name})
        if (exists(candidate)) return candidate;
    return {};
}

int make_plugin(const plugin_request& request, std::ostream& out, std::ostream& err) {
    // The name becomes a file stem inside request.folder, so a separator in it would lead the
    // output elsewhere. It is tested before anything is read.
    const std::string name = request.name.empty() ? base_name(request.description) : request.name;
    if (name.empty() || name.find_first_of(std::string("/") + qv::native_separator) != std::string::npos ||
        name[0] == '.') {
        err << "qvpatch: '" << name << "' cannot name a plug-in (a file name without '/', not starting with '.')\n";
        return 2;
    }
    std::string text;
    std::vector<uint8_t> patch;
    trusted_content trusted;
    std::vector<std::string> notes;
    // Everything that depends on the description happens here, before the folder is touched, so a
    // bad description leaves nothing on disk. One handler covers reading, parsing and building,
    // and puts the description's path in front of the message.
    try {
        text = read_text(request.description);
        check_plugin_description(text);
        const json::value doc = json::parse(text);
        // libraries stays in scope until build_patch has returned. Both are given the same notes
        // list, which is printed at the end.
        const module_libraries libraries(doc, request.load_embedded, request.modules, &notes);
        if (libraries.refuse_unchecked(doc, request.description, err)) return 1;
        // The description's own folder goes along with the text, since the text alone does not
        // tell where it came from.
        patch = build_patch(text, qv::utf8_text(qv::utf8_path(request.description).parent_path()), &notes);
        look_for_trusted_content(doc, trusted);
    } catch (const std::exception& e) {
        err << "qvpatch: " << request.description << ": " << e.what() << "\n";
        return 1;
    }

    const std::string player = request.player.empty() ? find_player_library() : request.player;
    if (player.empty()) {
        err << "qvpatch: cannot find the patch player library (" << player_file_name
            << ") beside the tool; name it with --player FILE\n";
        return 1;
    }
    if (!is_folder(request.folder)) {
        std::error_code why;
        // The error_code form does not throw. Success is judged by asking is_folder again, and why
        // only adds a reason to the message when there is one.
        std::filesystem::create_directories(qv::utf8_path(request.folder), why);
        if (!is_folder(request.folder)) {
            err << "qvpatch: cannot make the output folder '" << request.folder << "'"
                << (why ? " (" + why.message() + ")" : "") << "\n";
            return 1;
        }
        out << "made the folder " << request.folder << "\n";
    }
    const std::string so = request.folder + "/" + name + library_suffix,
                      dat = request.folder + "/" + name + ".dat";
    // The library vouches for the pair: only it is searched for the marker, and a .dat beside a
    // marked library may be replaced as well. A .dat with no library next to it is refused,
    // because ours is then false.
    const bool ours = exists(so) && is_player_copy(so);
    if (!request.force) {
        for (const std::string& file : {so, dat})
            if (exists(file) && !ours) {
                err << "qvpatch: " << file << " exists and is not part of a plug-in qvpatch made; "
                    << "--force replaces it\n";
                return 1;
            }
    }
    try {
        // The player is read completely and checked before either output is written, so a wrong
        // --player file leaves an existing plug-in as it was. Holding it in memory also means that
        // replacing so cannot disturb the source if both are the same file.
        const std::vector<char> library = read_bytes(player);
        if (!holds_player_marker(library)) throw std::runtime_error("'" + player + "' is not the patch player library");
        // The patch is written before the library, so a newly made library finds its .dat already
        // in place.
        qv::tools::replace_file(dat, patch);
        // Mode 0755 lets everyone read and execute the library but only its owner write it. commit
        // comes last, once all bytes are written.
        qv::tools::replacing_file copy(so, 0755);
        copy.write(library.data(), library.size());
        copy.commit();
    } catch (const std::exception& e) {
        err << "qvpatch: " << e.what() << "\n";
        return 1;
    }
    out << "made " << so << " (the patch player) and " << dat << " (the patch, " << patch.size()
        << " bytes)\n";
    for (const std::string& note : notes) out << "note: " << note << "\n";
    // This is information only: held content does not change the result, which is still 0. When
    // nothing was found trusted_note returns an empty string and the note is left out.
    if (const std::string holds = trusted_note(trusted); !holds.empty())
        out << "note: the patch holds " << holds
            << ". A patch read from a file beside the library runs no command and loads no library it carries\n"
               "until you allow that file: qvpatch trust "
            << dat << "\n(allow it again after every change: the allow list holds the file's contents hash)\n";
    return 0;
}

} // namespace qv::patch
