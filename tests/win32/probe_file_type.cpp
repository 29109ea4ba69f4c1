/*
 * Writes a file type with two verbs into the registry, so that the shell starts the probe program
 * for them, and reads back the lines the probe appends. The constructor clears what an earlier run
 * left before it writes the keys, starts() polls the record file, and the destructor removes keys
 * and record again.
 */
#include <windows.h>

#include "tests/win32/probe_file_type.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace qv::test {

namespace {

// In the classes' merged view: Wine's shell looks the user's classes up
// nowhere else.
constexpr const wchar_t* probe_class = L"Corvalune.ShellProbe";
constexpr const wchar_t* probe_extension = L".qvprobe";

std::wstring wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    // The count includes the terminating null: "ab" gives 3 and a string of 2.
    std::wstring out(n > 0 ? size_t(n - 1) : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, out.data(), n);
    return out;
}

bool set_default(const std::wstring& key, const std::wstring& value) {
    // The size is in bytes and includes the null: "open" gives (4 + 1) * 2 = 10.
    return RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                           DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

void remove_keys() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, probe_class);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, probe_extension);
}

} // namespace

probe_file_type::probe_file_type(const std::string& probe_program, const std::string& record)
    : record_(record) {
    // A record left by an earlier run would be counted as starts of this one.
    remove_keys();
    DeleteFileW(wide(record).c_str());
    // The trailing space keeps the record apart from the verb that follows.
    const std::wstring program = L"\"" + wide(probe_program) + L"\" \"" + wide(record) + L"\" ";
    registered_ =
        set_default(probe_extension, L"Corvalune.ShellProbe") &&
        set_default(std::wstring(probe_class) + L"\\shell", L"open") &&
        set_default(std::wstring(probe_class) + L"\\shell\\open\\command", program + L"open \"%1\"") &&
        set_default(std::wstring(probe_class) + L"\\shell\\print\\command", program + L"print \"%1\"");
}

probe_file_type::~probe_file_type() {
    remove_keys();
    DeleteFileW(wide(record_).c_str());
}

std::vector<std::string> probe_file_type::starts(size_t lines, int timeout_ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::vector<std::string> out;
    for (;;) {
        out.clear();
        std::ifstream in(wide(record_).c_str());
        for (std::string line; std::getline(in, line);) out.push_back(line);
        // Checked after reading, so even a timeout of 0 reads the record once; at the deadline
        // fewer lines than asked may come back.
        if (out.size() >= lines || std::chrono::steady_clock::now() >= end) return out;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace qv::test
