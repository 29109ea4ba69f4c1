// The nested plug-in's program copies and its bank and program files in the
// parameter form (hosting/fx_plain_file.h).
#include "hosting/Ctl_VST_Plugin.h"

#include "framework/CFile.h"
#include "framework/message_box.h"
#include "framework/os.h"
#include "hosting/fx_plain_file.h"

#include <algorithm>
#include <exception>

namespace {

// The plug-in as fx_plain sees it. Values go straight to the plug-in, so a
// file with more of them than it exposes hands every one over.
class vst_fx_plain_target final : public fx_plain_target {
public:
    // Keeps a reference and uses GetEffect() without a null test, so a target may exist only while
    // the library is loaded. The methods below check IsLoaded before making one.
    explicit vst_fx_plain_target(VST_Wrapper& w) : w_(w) {}
    int32_t GetFxId() override { return w_.GetEffect()->uniqueID; }
    // A plug-in without programs still has its current one.
    int GetProgramCount() override { return std::max(1, w_.GetNumPrograms()); }
    int GetCurrentProgram() override { return w_.GetProgram(); }
    void SetCurrentProgram(int program) override { w_.SetProgram(program); }
    CString GetCurrentProgramName() override { return w_.GetCurrentProgramName(); }
    void SetCurrentProgramName(const CString& name) override { w_.SetProgramName(name); }
    int GetValueCount() override { return w_.GetNumParams(); }
    float GetValue(int index) override {
        AEffect* e = w_.GetEffect();
        // Either function pointer may be missing: reading then gives 0, and writing in SetValue
        // does nothing.
        return e->getParameter ? e->getParameter(e, index) : 0.0f;
    }
    void SetValue(int index, float value) override {
        AEffect* e = w_.GetEffect();
        if (e->setParameter) e->setParameter(e, index, value);
    }

private:
    VST_Wrapper& w_;
};

void vst_fx_say(const char* text) {
    qv::message_box(text, "Corvalune", qv::MB_OK);
}

} // namespace

// Copies the current program into slots first to last, cut to the slots that exist. With 16
// programs, a call for 3 to 20 fills 3 to 15 and names them "(Copy 1)" to "(Copy 13)" plus the
// source's name.
void Ctl_VST_Plugin::CopyPrograms(int first, int last) {
    if (!wrapper_.IsLoaded()) return;
    first = std::max(first, 0);
    last = std::min(last, wrapper_.GetNumPrograms() - 1);
    const int source = wrapper_.GetProgram();
    // Read once before the loop, so each copy is named after the source as it was at the start.
    const CString name = GetProgramNameAt(source);
    vst_fx_plain_target target(wrapper_);
    int k = 1;
    for (int t = first; t <= last; ++t, ++k) {
        const CString copy_name = CString::Formatted("(Copy %d) %s", k, name.c_str());
        // A VST 2 plug-in is first asked to copy the program itself. An older one isn't asked, and
        // an answer of 0 falls back to the file form.
        if (wrapper_.GetVstVersion() < 2 || wrapper_.CopyProgram(t) == 0) {
            // The program file stays in memory: no shared file on disk.
            const std::vector<uint8_t> file = fx_plain::write(target, true, *this);
            // The order matters: write takes the current program, which is still the source, while
            // read fills the current program, which must by then be the target slot.
            wrapper_.SetProgram(t);
            fx_plain::read(target, file.data(), file.size(), true);
        }
        // SetProgramName names the current program, so the slot is selected here even when the
        // plug-in did the copying.
        wrapper_.SetProgram(t);
        wrapper_.SetProgramName(copy_name);
        // Back to the source in each round, because the next copy is again taken from the current
        // program. This also marks the document modified and tells the listeners.
        SelectProgram(source);
    }
}

bool Ctl_VST_Plugin::SaveFxPlain(bool program, const CString& given_path) {
    if (!wrapper_.IsLoaded()) return false;
    const CString path = CompleteFxPath(given_path, program ? "fxp" : "fxb");
    if (path.IsEmpty()) return false;
    vst_fx_plain_target target(wrapper_);
    const std::vector<uint8_t> bytes = fx_plain::write(target, program, *this);
    // Everything is written to a neighbouring file first, so a failed write leaves an existing
    // file at path as it was.
    const CString temp = path + ".tmp";
    CFile file;
    if (!file.Open(temp, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::modeNoFollow)) {
        vst_fx_say("Couldn't open file.\n");
        return false;
    }
    try {
        file.Write(bytes.data(), bytes.size());
        // Closing belongs inside the try: an exception here counts as a failed write, and the
        // rename is not reached.
        file.Close();
    } catch (const std::exception&) {
        qv::remove_file(temp);
        vst_fx_say("Couldn't write file.\n");
        return false;
    }
    // Only a fully written and closed file takes the final name.
    if (!qv::rename_file(temp, path)) {
        qv::remove_file(temp);
        vst_fx_say("Couldn't write file.\n");
        return false;
    }
    return true;
}

bool Ctl_VST_Plugin::LoadFxPlain(bool program, const CString& given_path) {
    if (!wrapper_.IsLoaded()) return false;
    CString path = given_path;
    CFile file;
    if (!OpenFxFile(file, program ? "fxp" : "fxb", true, path)) return false;
    const uint64_t length = file.GetLength();
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (length > fx_plain::max_file_bytes) {
        vst_fx_say("Couldn't read file: it is too large.\n");
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    try {
        // A file that yields fewer bytes than its length promised is refused before any value
        // reaches the plug-in.
        if (file.Read(bytes.data(), bytes.size()) != bytes.size()) {
            vst_fx_say("Couldn't read file: it is too short.\n");
            return false;
        }
    } catch (const std::exception&) {
        vst_fx_say("Couldn't read file.\n");
        return false;
    }
    vst_fx_plain_target target(wrapper_);
    return fx_plain::read(target, bytes.data(), bytes.size(), program);
}
