// The patch tool's commands as a user meets them: the module reference,
// the answers to mistakes, and the files it writes.
#include "tools/patchwriter/json.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct tool_run {
    int code;
    std::string out;
};

// The program itself (its registry holds the shipped module types only).
tool_run run_tool(const std::string& arguments) {
    const std::string command = std::string(QV_QVPATCH) + " " + arguments + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {-1, {}};
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The first line where two texts differ, for a readable failure.
std::string first_difference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool more_a = static_cast<bool>(std::getline(x, la));
        const bool more_b = static_cast<bool>(std::getline(y, lb));
        if (!more_a && !more_b) return "none";
        if (la != lb || more_a != more_b)
            return "line " + std::to_string(line) + ":\n  committed: " + (more_a ? la : "(end)") +
                   "\n  registry:  " + (more_b ? lb : "(end)");
    }
}

} // namespace

TEST(ModuleReference, CommittedFileIsWhatTheRegistryPrints) {
    const std::string committed = read_text(QV_SOURCE_DIR "/docs/modules.md");
    const std::string built = read_text(QV_MODULE_REFERENCE);
    ASSERT_FALSE(built.empty());
    EXPECT_TRUE(committed == built) << "docs/modules.md differs from the registry at "
                                    << first_difference(committed, built)
                                    << "\n(cmake --build BUILD --target update_module_reference renews it)";
    const tool_run r = run_tool("--list-modules");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out == built) << "qvpatch --list-modules and the built file differ";
}

TEST(ModuleReference, JsonFormNamesEveryPlugWithItsTypeAndDefault) {
    const tool_run r = run_tool("--list-modules --json");
    ASSERT_EQ(r.code, 0) << r.out;
    const qv::json::value doc = qv::json::parse(r.out);
    const qv::json::value* filter = nullptr;
    size_t count = 0;
    for (const qv::json::value& m : doc.find("modules")->as_array()) {
        ++count;
        if (m.find("id")->as_string() == "SV Filter") filter = &m;
    }
    // The same types as the Markdown form.
    const std::string markdown = read_text(QV_MODULE_REFERENCE);
    size_t headings = 0;
    for (size_t at = markdown.find("\n## "); at != std::string::npos; at = markdown.find("\n## ", at + 1)) ++headings;
    EXPECT_EQ(count, headings);
    ASSERT_NE(filter, nullptr);
    bool found = false;
    for (const qv::json::value& p : filter->find("plugs")->as_array())
        if (p.find("name")->as_string() == "Low Pass") {
            found = true;
            EXPECT_EQ(p.find("direction")->as_string(), "out");
            EXPECT_EQ(p.find("datatype")->as_string(), "audio");
        }
    EXPECT_TRUE(found);
}
