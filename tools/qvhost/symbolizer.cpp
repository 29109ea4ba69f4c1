/*
 * Turns a code address into a function name and a file for reports. dladdr finds the loaded file
 * and its base address; load reads the function symbols from that file's ELF sections into a table
 * sorted by start, kept by path; describe searches the table, and text formats the answer.
 * describe may add to the kept tables and takes no lock, so threads that share one symbolizer must
 * take turns.
 */
#include "tools/qvhost/symbolizer.h"
#include "framework/number_text.h"

#include <algorithm>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <memory>

namespace qvhost {

namespace {

// The demangler allocates its result with malloc, hence the free as deleter. A name it cannot
// demangle, such as that of a C function, comes back unchanged.
std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&free)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), &free);
    return status == 0 && d ? std::string(d.get()) : std::string(name);
}

// Testing at against the size first keeps the subtraction from wrapping, and comparing what
// remains avoids an overflow in at + sizeof(T). The memcpy allows any alignment in the file.
template <class T> bool read_at(const std::vector<char>& bytes, size_t at, T& out) {
    if (at > bytes.size() || bytes.size() - at < sizeof(T)) return false;
    memcpy(&out, bytes.data() + at, sizeof(T));
    return true;
}

} // namespace

const symbolizer::table& symbolizer::load(const std::string& path) {
    auto found = tables_.find(path);
    if (found != tables_.end()) return found->second;
    // The entry is made before the file is read, so one that cannot be opened or is not 64-bit ELF
    // leaves an empty table that later calls find without trying again. References into a std::map
    // stay valid as other paths are added.
    table& t = tables_[path];
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr eh;
    if (!read_at(bytes, 0, eh) || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr))
        return t;
    // Symbols of an ET_EXEC file hold final addresses, those of a shared object offsets from its
    // load base; describe picks its search key by this.
    t.absolute = eh.e_type == ET_EXEC;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    for (size_t i = 0; i < sections.size(); ++i)
        if (!read_at(bytes, eh.e_shoff + i * sizeof(Elf64_Shdr), sections[i])) return t;
    // The full table when the file has one, else the dynamic one.
    for (Elf64_Word kind : {SHT_SYMTAB, SHT_DYNSYM}) {
        for (const Elf64_Shdr& s : sections) {
            // For a symbol table, sh_link is the index of the section that holds its names.
            if (s.sh_type != kind || s.sh_link >= sections.size()) continue;
            const Elf64_Shdr& strings = sections[s.sh_link];
            for (size_t at = s.sh_offset; at + sizeof(Elf64_Sym) <= s.sh_offset + s.sh_size;
                 at += sizeof(Elf64_Sym)) {
                Elf64_Sym sym;
                if (!read_at(bytes, at, sym)) break;
                // A value of zero marks a function that is imported rather than defined here.
                if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 ||
                    sym.st_name >= strings.sh_size)
                    continue;
                const size_t name_at = strings.sh_offset + sym.st_name;
                if (name_at >= bytes.size()) continue;
                const char* name = bytes.data() + name_at;
                // The name's length is bounded by the end of the file, which may come before any
                // terminator.
                t.symbols.push_back(
                    {sym.st_value, sym.st_size,
                     demangle(std::string(name, strnlen(name, bytes.size() - name_at)).c_str())});
            }
        }
        if (!t.symbols.empty()) break;
    }
    std::sort(t.symbols.begin(), t.symbols.end(),
              [](const symbol& a, const symbol& b) { return a.start < b.start; });
    return t;
}

std::string symbolizer::file_of(const void* address) {
    Dl_info info{};
    return dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
}

symbolizer::frame symbolizer::describe(const void* address) {
    frame f;
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return f;
    f.file = info.dli_fname;
    const auto at = reinterpret_cast<unsigned long>(address);
    const auto base = reinterpret_cast<unsigned long>(info.dli_fbase);
    f.offset = at - base;
    const table& t = load(f.file);
    // A return address points just past its call.
    const unsigned long key = (t.absolute ? at : f.offset) - 1;
    // Finds the first symbol that starts above the key; the one before it is the candidate. For a
    // function at 0x100 of size 0x20, offset 0x120 gives key 0x11f, still inside, while 0x130
    // gives 0x12f, past its end, and stays unnamed. A symbol of size 0 counts as one byte long.
    auto it = std::upper_bound(t.symbols.begin(), t.symbols.end(), key,
                               [](unsigned long k, const symbol& s) { return k < s.start; });
    if (it != t.symbols.begin()) {
        --it;
        if (key < it->start + std::max<unsigned long>(it->size, 1)) f.function = it->name;
    }
    // The loader's nearest exported name serves only when the table is empty; with a table, an
    // address between functions is better left unnamed than given a neighbour's name.
    if (f.function.empty() && t.symbols.empty() && info.dli_sname) f.function = demangle(info.dli_sname);
    return f;
}

std::string symbolizer::text(const void* address) {
    frame f = describe(address);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    std::string file = f.file.substr(f.file.rfind('/') + 1);
    if (f.function.empty()) return (file.empty() ? "?" : file) + qv::format_c("+0x%lx", f.offset);
    return f.function + " (" + file + ")";
}

} // namespace qvhost
