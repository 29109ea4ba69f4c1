#pragma once
// Names code addresses for reports: the function that holds an address and
// the file it was loaded from. Plug-ins export only their entry points, so
// the dynamic symbols name almost nothing; the full symbol table of the
// file (kept unless the file was stripped) is read instead, once per file,
// and the names are demangled.

#include <map>
#include <string>
#include <vector>

namespace qvhost {

class symbolizer {
public:
    struct frame {
        std::string function;     // demangled; empty when unknown
        std::string file;         // the loaded file's path
        unsigned long offset = 0; // address within the file's load
    };

    frame describe(const void* address);
    // Only the file, without reading its symbols.
    static std::string file_of(const void* address);
    // "function (file)", or "file+0xOFFSET" when the function is unknown.
    std::string text(const void* address);

private:
    struct symbol {
        unsigned long start, size;
        std::string name;
    };
    struct table {
        bool absolute = false;       // an executable linked at fixed addresses
        std::vector<symbol> symbols; // sorted by start
    };
    const table& load(const std::string& path);
    std::map<std::string, table> tables_;
};

} // namespace qvhost
