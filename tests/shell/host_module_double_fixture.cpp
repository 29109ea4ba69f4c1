/*
 * A host module for tests, filled from an archive and then queried or edited through its program,
 * chunk and parameter methods. The current program may lie past the end of the stored names:
 * reading such a name yields a generated one, and writing it grows the list.
 */
#include "tests/shell/host_module_double_fixture.h"

#include "framework/CArchive.h"
#include "framework/CStringArray.h"

#include <sstream>

QV_IMPLEMENT_SERIAL(CTestHostModule, CTestContainer, 1)

void register_host_module_double() {
    register_patch_container_doubles();
    CRuntimeClass::Register(CTestHostModule::ThisClass());
}

void CTestHostModule::Serialize(CArchive& ar) {
    CTestContainer::Serialize(ar);
    // Reads without checking the archive's direction; the order here is the stored format.
    ar >> inputs >> outputs >> midi_in >> midi_out >> patch_select;
    CStringArray names, list;
    names.Serialize(ar);
    list.Serialize(ar);
    for (int i = 0; i < names.GetSize(); ++i) programs.push_back(names[i]);
    for (int i = 0; i < list.GetSize(); ++i) params.push_back(list[i]);
}

void CTestHostModule::SetCurrentPatch(int program) {
    current = program;
    ++patch_sets;
}

CString CTestHostModule::GetPatchName(int index) {
    if (index >= 0 && index < static_cast<int>(programs.size())) return programs[static_cast<size_t>(index)];
    return CString::Formatted("Program %d", index);
}

void CTestHostModule::SetProgramName(const CString& name) {
    if (current >= static_cast<int>(programs.size())) programs.resize(static_cast<size_t>(current) + 1);
    programs[static_cast<size_t>(current)] = name;
}

void CTestHostModule::CopyCurrentProgram(int destination) {
    // With two programs, copying program 0 to 4 grows the list to five and leaves 2 and 3 with
    // empty names.
    if (destination >= static_cast<int>(programs.size()))
        programs.resize(static_cast<size_t>(destination) + 1);
    programs[static_cast<size_t>(destination)] = GetPatchName(current);
}

int CTestHostModule::GetChunk(void** data, bool is_preset) {
    std::ostringstream s;
    // A bank with program 1 current and names A and B becomes "B1|A|B". A preset differs in its
    // first letter alone and still carries every name. The bytes belong to chunk and last until
    // the next call.
    s << (is_preset ? "P" : "B") << current;
    for (const CString& p : programs) s << '|' << p.c_str();
    chunk = s.str();
    *data = chunk.data();
    return static_cast<int>(chunk.size());
}

int CTestHostModule::SetChunk(const void* data, int byte_size, bool) {
    const std::string text(static_cast<const char*>(data), static_cast<size_t>(byte_size));
    // Skips the kind letter, so byte_size must be at least 1; "B1|A|B" then gives current 1 and
    // programs A and B.
    std::istringstream s(text.substr(1));
    std::string part;
    if (!std::getline(s, part, '|')) return 0;
    current = std::stoi(part);
    programs.clear();
    while (std::getline(s, part, '|')) programs.emplace_back(part.c_str());
    return 0;
}

bool CTestHostModule::GetAudioOutputName(int n, CString& name) {
    if (n >= outputs) return false;
    // Channels count from 0 but labels from 1, so n = 0 is "Output Channel 1".
    name = CString::Formatted("Output Channel %d", n + 1);
    return true;
}

void CTestHostModule::CollectHostParameters(std::vector<host_parameter*>& into) {
    for (const CString& p : params) {
        // A leading '>' marks an output and is cut from the name: ">Level" becomes output "Level".
        const bool output = p.GetLength() > 0 && p.c_str()[0] == '>';
        auto* made_one = new test_host_parameter(output ? p.Mid(1) : p, output);
        made.push_back(made_one);
        into.push_back(made_one);
    }
}
