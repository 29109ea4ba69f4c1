// The nested plug-in's bank and program files in the parameter form, and
// its program copies: the bytes written, what a load takes and what it
// refuses, and copies made with and without the plug-in's own help.
#include "tests/hosting/ctl_vst_plugin_fixture.h"

#include "framework/message_box.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, not an error, so a failed save shows up as a
// mismatch in the caller's comparison.
bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const bytes& b) {
    // The temporary stream closes at the end of this statement, so the file is complete on return.
    // Opening it also truncates, which lets a caller reuse one path for shorter contents.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
}

// Overwrites four bytes in place, highest byte first: 0x41424344 at 16 puts 41, 42, 43, 44 into
// bytes 16 to 19. The vector must already reach at + 4, since nothing here grows it.
void put_be(bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The count is in bytes and each takes two hex digits, so zeros(28) is 56 characters long.
std::string zeros(size_t n) {
    return std::string(2 * n, '0');
}

// A name field: the text and zeros to 28 bytes.
std::string name_field(const std::string& name) {
    // The name may have at most 28 bytes, because the subtraction is unsigned and would wrap for a
    // longer one. "One" gives its 3 bytes and 25 zeros.
    return hex_of(reinterpret_cast<const uint8_t*>(name.data()), name.size()) + zeros(28 - name.size());
}

// The programs form: three programs of two values each, renamed and set.
struct programs_plugin {
    // Declared before the plug-in because the constructor makes m from it, and because members are
    // destroyed in reverse order, so m goes while the rig still exists.
    vst_document_rig rig;
    std::unique_ptr<Ctl_VST_Plugin> m;

    explicit programs_plugin(const std::string& form = "programs") : m(rig.made(nested_form(form))) {}
    void set(int program, const char* name, float a, float b) {
        // The program is selected first because the name and both values go to whichever program
        // is current. It stays selected afterwards, so a test that needs another current program
        // must choose it again.
        m->GetWrapper().SetProgram(program);
        m->GetWrapper().SetProgramName(name);
        m->SetParameter(0, a);
        m->SetParameter(1, b);
    }
    // Any value the plug-in holds, also past the two it exposes.
    float raw(int program, int index) {
        // Asks the effect directly instead of going through m. The program is switched for the
        // read and then put back, so calling this does not disturb the test's current program.
        VST_Wrapper& w = m->GetWrapper();
        const int was = w.GetProgram();
        w.SetProgram(program);
        const float v = w.GetEffect()->getParameter(w.GetEffect(), index);
        w.SetProgram(was);
        return v;
    }
    // Turns all programs into one comparable text, such as "One:0.250000,0.500000;" for the first.
    // The walk selects each program in turn and ends on program 1 whatever was current before, so
    // a caller that needs another one must select it after this call.
    std::string state() {
        std::string s;
        for (int p = 0; p < m->GetProgramCount(); ++p) {
            m->GetWrapper().SetProgram(p);
            s += std::string(m->GetWrapper().GetCurrentProgramName().c_str()) + ":" +
                 std::to_string(raw(p, 0)) + "," + std::to_string(raw(p, 1)) + ";";
        }
        m->GetWrapper().SetProgram(1);
        return s;
    }
    void standard() {
        set(0, "One", 0.25f, 0.5f);
        set(1, "Two", 0.75f, 1.0f);
        set(2, "Three", 0.0f, 0.125f);
        // The last set left program 2 current. Program 1 is chosen so that a program file saved
        // next holds "Two", the one golden_fxp describes.
        m->GetWrapper().SetProgram(1);
    }
    std::string file(const char* name) const { return rig.folder.file(name); }
};

const std::string fx_id = "51764e73"; // "QvNs"
const std::string fx_version = "00000003";

// The size and the count are fixed for two values, so the values text must be 16 hex digits. A
// record is 56 header bytes plus 8 of values, 64 in all, and its size field leaves out the first 8
// bytes: 56, or 0x38.
std::string program_hex(const std::string& name, const std::string& values) {
    return "43636e4b00000038" "4678436b" "00000001" + fx_id + fx_version + "00000002" + name_field(name) + values;
}

// The bank header is 28 bytes of fields and 128 zero bytes, 156 in all. With three records of 64
// bytes the file has 348, and the size field again omits 8: 340, or 0x154. The strings used here
// must be defined above, since these constants are initialised in order of declaration.
const std::string golden_fxb = "43636e4b00000154" "4678426b" "00000001" + fx_id + fx_version + "00000003" +
                               zeros(128) + program_hex("One", "3e8000003f000000") +
                               program_hex("Two", "3f4000003f800000") + program_hex("Three", "000000003e000000");
const std::string golden_fxp = program_hex("Two", "3f4000003f800000");

} // namespace

TEST(CtlVstPluginPrograms, WritesTheGoldenBankAndProgramAndKeepsTheCurrentProgram) {
    programs_plugin p;
    p.standard();
    ASSERT_TRUE(p.m->SaveFxPlain(false, p.file("bank.fxb").c_str()));
    // A program save writes the current program, so this matches golden_fxp only because
    // standard() ended on program 1.
    ASSERT_TRUE(p.m->SaveFxPlain(true, p.file("two.fxp").c_str()));
    const bytes bank = read_bytes(p.file("bank.fxb"));
    EXPECT_EQ(hex_of(bank.data(), bank.size()), golden_fxb);
    const bytes program = read_bytes(p.file("two.fxp"));
    EXPECT_EQ(hex_of(program.data(), program.size()), golden_fxp);
    EXPECT_EQ(p.m->GetCurrentProgram(), 1);
    EXPECT_FALSE(fs::exists(p.file("bank.fxb.tmp")));
}

TEST(CtlVstPluginPrograms, ABankOf128ProgramsHasA156ByteHeader) {
    programs_plugin p("programs128");
    ASSERT_TRUE(p.m->SaveFxPlain(false, p.file("big.fxb").c_str()));
    const bytes b = read_bytes(p.file("big.fxb"));
    // Asserted, not just expected, because the reads below index up to the last record. The total
    // is 156 + 128 * 64 = 8348 bytes, and 8348 - 8 = 8340 is the 0x2094 checked next.
    ASSERT_EQ(b.size(), 156u + 128u * (56u + 8u));
    EXPECT_EQ(hex_of(b.data(), 8), "43636e4b" + hex_of(bytes{0, 0, 0x20, 0x94}.data(), 4)); // size - 8
    EXPECT_EQ(hex_of(b.data() + 24, 4), "00000080");
    EXPECT_EQ(hex_of(b.data() + 28, 128), zeros(128));
    // Records follow each other without gaps, 64 bytes apart: the first starts at 156 and the last
    // at 8284.
    for (size_t k = 0; k < 128; ++k)
        ASSERT_EQ(hex_of(b.data() + 156 + 64 * k, 12), "43636e4b000000384678436b") << k;
}

TEST(CtlVstPluginPrograms, ABankAndAProgramLoadBack) {
    programs_plugin p;
    p.standard();
    const std::string saved = p.state();
    ASSERT_TRUE(p.m->SaveFxPlain(false, p.file("bank.fxb").c_str()));
    // Programs 0 and 2 are spoiled in both name and values, so the comparison after the load
    // proves that the file brought them back. Program 1 is left as it was saved.
    p.set(0, "x", 1, 1);
    p.set(2, "y", 1, 1);
    p.m->GetWrapper().SetProgram(1);
    ASSERT_TRUE(p.m->LoadFxPlain(false, p.file("bank.fxb").c_str()));
    EXPECT_EQ(p.state(), saved);
    EXPECT_EQ(p.m->GetCurrentProgram(), 1);

    // A program file loads into the current program, whichever it is.
    ASSERT_TRUE(p.m->SaveFxPlain(true, p.file("two.fxp").c_str()));
    // The file was saved from program 1, so loading it while program 2 is current shows that the
    // target is the current program and not the one it came from.
    p.m->GetWrapper().SetProgram(2);
    ASSERT_TRUE(p.m->LoadFxPlain(true, p.file("two.fxp").c_str()));
    EXPECT_EQ(p.m->GetWrapper().GetCurrentProgramName(), "Two");
    EXPECT_EQ(p.raw(2, 0), 0.75f);
    EXPECT_EQ(p.raw(2, 1), 1.0f);
}

TEST(CtlVstPluginPrograms, ABankStopsAtTheFirstForeignProgram) {
    programs_plugin p;
    p.standard();
    ASSERT_TRUE(p.m->SaveFxPlain(false, p.file("bank.fxb").c_str()));
    bytes file = read_bytes(p.file("bank.fxb"));
    // 156 skips the bank header, 64 skips program 0, and 16 is the id field within a record.
    put_be(file, 156 + 64 + 16, 0x41424344); // program 1 of another plug-in
    write_bytes(p.file("foreign.fxb"), file);
    // The same buffer is changed further after foreign.fxb was written, so only other.fxb has the
    // wrong id in the bank header as well.
    put_be(file, 16, 0x41424344); // and the bank too
    write_bytes(p.file("other.fxb"), file);
    p.set(0, "x", 1, 1);
    p.set(1, "y", 1, 1);
    p.set(2, "z", 1, 1);
    const std::string before = p.state();

    qv::scoped_capture boxes;
    EXPECT_FALSE(p.m->LoadFxPlain(false, p.file("other.fxb").c_str()));
    EXPECT_EQ(boxes.sink.last_text(), "This file not compatible\n");
    // A wrong id in the bank header refuses the whole file, even though program 0 inside it would
    // fit.
    EXPECT_EQ(p.state(), before);

    boxes.sink.clear();
    // A partly loaded bank still counts as success, though the message box appears.
    EXPECT_TRUE(p.m->LoadFxPlain(false, p.file("foreign.fxb").c_str()));
    ASSERT_EQ(boxes.sink.count(), 1u);
    EXPECT_EQ(boxes.sink.last_text(), "This file not compatible\n");
    // Program 0 was taken before the foreign one was met. Program 2 has the right id in the file
    // but keeps "z", because the load stops at program 1 and does not skip over it.
    EXPECT_EQ(p.state(), "One:0.250000,0.500000;y:1.000000,1.000000;z:1.000000,1.000000;");
}

TEST(CtlVstPluginPrograms, AProgramWithMoreValuesHandsEveryOneOverKeptTo0To1) {
    programs_plugin p;
    // Five values need 56 + 20 = 76 bytes. The fields at 12 and 20 are left at zero, and the load
    // is still expected to succeed.
    bytes f(56 + 4 * 5, 0);
    put_be(f, 0, 0x43636e4b);
    put_be(f, 4, static_cast<uint32_t>(f.size() - 8));
    put_be(f, 8, 0x4678436b);
    put_be(f, 16, 0x51764e73);
    put_be(f, 24, 5);
    std::memset(f.data() + 28, 'N', 28); // no terminator in the field
    const float values[5] = {2.0f, -1.0f, 0.5f, 0.25f, 0.75f};
    for (size_t i = 0; i < 5; ++i) {
        // The float's bits are moved into an integer so that put_be can store them highest byte
        // first, as in the golden files.
        uint32_t w;
        std::memcpy(&w, &values[i], 4);
        put_be(f, 56 + 4 * i, w);
    }
    write_bytes(p.file("wide.fxp"), f);
    p.m->GetWrapper().SetProgram(2);
    ASSERT_TRUE(p.m->LoadFxPlain(true, p.file("wide.fxp").c_str()));
    // 2.0 comes down to 1 and -1.0 up to 0, while the three values already in range must arrive
    // exactly.
    const float expected[5] = {1.0f, 0.0f, 0.5f, 0.25f, 0.75f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p.raw(2, i), expected[i]) << i;
    // The name field is cut at its end, whatever the plug-in keeps of it.
    const std::string name = p.m->GetWrapper().GetCurrentProgramName().c_str();
    // The plug-in may keep a little less than the full field, hence the range. With no terminator,
    // an overlong read would run into the first value, whose bytes start with 0x40, and either the
    // length or the search for another character would reveal it.
    EXPECT_GE(name.size(), 24u);
    EXPECT_LE(name.size(), 28u);
    EXPECT_EQ(name.find_first_not_of('N'), std::string::npos) << name;
}

TEST(CtlVstPluginPrograms, TruncatedOversizedAndForeignFormFilesChangeNothing) {
    programs_plugin p;
    p.standard();
    ASSERT_TRUE(p.m->SaveFxPlain(false, p.file("bank.fxb").c_str()));
    ASSERT_TRUE(p.m->SaveFxPlain(true, p.file("two.fxp").c_str()));
    const bytes bank = read_bytes(p.file("bank.fxb"));
    const bytes program = read_bytes(p.file("two.fxp"));
    // All programs are made different from the saved files, so even a load that applied one
    // program before noticing the damage would change the state text.
    p.set(0, "x", 1, 1);
    p.set(1, "y", 1, 1);
    p.set(2, "z", 1, 1);
    p.m->GetWrapper().SetProgram(1);
    const std::string before = p.state();

    // Each row damages an intact file in one way. Some sit just past a limit: 155 bytes is one
    // short of the bank header, and 0x155 is one more than the true size field of 0x154. Others
    // catch careless arithmetic: 0x40000000 values of 4 bytes wrap to 0 in 32 bits, and 0xFFFFFFFF
    // is -1 when read as signed. With the last value cut, programs 0 and 1 are whole and still
    // must not be loaded.
    struct row {
        const char* what;
        bool program;
        std::function<void(bytes&)> change;
    } rows[] = {
        {"empty bank", false, [](bytes& b) { b.clear(); }},
        {"bank header cut", false, [](bytes& b) { b.resize(155); }},
        {"first program cut", false, [](bytes& b) { b.resize(156 + 40); }},
        {"last value cut", false, [](bytes& b) { b.pop_back(); }},
        {"bank byteSize past the end", false, [](bytes& b) { put_be(b, 4, 0x155); }},
        {"numParams past the end", false, [](bytes& b) { put_be(b, 156 + 64 + 24, 0x40000000); }},
        {"program byteSize past the end", false, [](bytes& b) { put_be(b, 156 + 128 + 4, 0x7FFFFFFF); }},
        {"negative program count", false, [](bytes& b) { put_be(b, 24, 0xFFFFFFFF); }},
        {"chunk bank", false, [](bytes& b) { put_be(b, 8, 0x46424368); }},
        {"program magic", false, [](bytes& b) { put_be(b, 156 + 64 + 8, 0x46504368); }},
        {"empty program", true, [](bytes& b) { b.clear(); }},
        {"program header cut", true, [](bytes& b) { b.resize(55); }},
        {"program value cut", true, [](bytes& b) { b.pop_back(); }},
        {"negative numParams", true, [](bytes& b) { put_be(b, 24, 0x80000000); }},
        {"chunk program", true, [](bytes& b) { put_be(b, 8, 0x46504368); }},
        {"foreign program", true, [](bytes& b) { put_be(b, 16, 0x41424344); }},
    };
    for (const row& r : rows) {
        // A fresh copy for each row keeps the damage from adding up.
        bytes f = r.program ? program : bank;
        r.change(f);
        const std::string path = p.file(r.program ? "bad.fxp" : "bad.fxb");
        write_bytes(path, f);
        // Made anew for each row, so the count below is of this load's messages alone: one
        // refusal, one box.
        qv::scoped_capture boxes;
        EXPECT_FALSE(p.m->LoadFxPlain(r.program, path.c_str())) << r.what;
        EXPECT_EQ(boxes.sink.count(), 1u) << r.what;
        EXPECT_EQ(p.state(), before) << r.what;
    }
}

TEST(CtlVstPluginPrograms, CopiesAreNamedAndTheSourceStaysCurrent) {
    // The two forms take different routes to the same result: the first is asked to copy the
    // program itself, the second is not, and names and values must agree either way.
    for (const char* form : {"programs128", "programs_vst1"}) {
        programs_plugin p(form);
        p.set(0, "Lead", 0.25f, 0.5f);
        p.m->SelectProgram(0);
        // The arguments are the first and last target, both included, and the copies are numbered
        // from 1 in that order. Program 5, just past the range, is checked below to be untouched.
        p.m->CopyPrograms(3, 4);
        EXPECT_EQ(p.m->GetCurrentProgram(), 0) << form;
        EXPECT_EQ(p.m->GetProgramNameAt(0), "Lead") << form;
        EXPECT_EQ(p.m->GetProgramNameAt(3), "(Copy 1) Lead") << form;
        EXPECT_EQ(p.m->GetProgramNameAt(4), "(Copy 2) Lead") << form;
        for (int t : {3, 4}) {
            EXPECT_EQ(p.raw(t, 0), 0.25f) << form << " " << t;
            EXPECT_EQ(p.raw(t, 1), 0.5f) << form << " " << t;
        }
        EXPECT_EQ(p.raw(5, 0), 0.0f) << form;
        bool asked_to_copy = false;
        VST_Wrapper& w = p.m->GetWrapper();
        // The nested plug-in keeps a list of the operations it was sent. Its length is taken once,
        // before the loop makes calls of its own.
        const auto n = w.VendorSpecific(nested_query::op_count, 0, nullptr, 0);
        for (VstIntPtr k = 0; k < n; ++k)
            asked_to_copy |= w.VendorSpecific(nested_query::op_code, k, nullptr, 0) == effCopyProgram;
        EXPECT_EQ(asked_to_copy, std::string(form) == "programs128") << form;
        // Neither the working directory nor the test's folder may be left with a temporary file.
        EXPECT_FALSE(fs::exists("qv.tmp")) << form;
        EXPECT_FALSE(fs::exists(p.file("qv.tmp"))) << form;
    }
}

TEST(CtlVstPluginPrograms, PingPongPansBankAndProgramLoadBackBitForBit) {
    const char* library = "/usr/lib/vst/PingPongPan-vst.so";
    ASSERT_TRUE(fs::exists(library)) << library << " (see PACKAGES in scripts/common.sh)";
    vst_document_rig rig;
    auto m = rig.made(library);
    ASSERT_TRUE(m->IsPluginLoaded());
    ASSERT_FALSE(m->ProgramsAreChunks());
    ASSERT_EQ(m->GetWrapper().GetNumParams(), 2);
    auto values = [&] { return std::vector<float>{m->GetParameter(0), m->GetParameter(1)}; };
    m->SetParameter(0, 0.3125f);
    m->SetParameter(1, 0.8671875f);
    // Read back from the plug-in, so the comparison is with what it really holds.
    const std::vector<float> saved = values();
    // The bank goes first, then the program. The second round saves what the first one restored,
    // so a failed bank load also stops the second round at the check that zeroing changed
    // something.
    for (bool program : {false, true}) {
        const std::string path = rig.folder.file(program ? "pan.fxp" : "pan.fxb");
        ASSERT_TRUE(m->SaveFxPlain(program, path.c_str())) << program;
        m->SetParameter(0, 0.0f);
        m->SetParameter(1, 0.0f);
        ASSERT_NE(values(), saved);
        qv::scoped_capture boxes;
        EXPECT_TRUE(m->LoadFxPlain(program, path.c_str())) << program << boxes.sink.last_text().c_str();
        EXPECT_EQ(values(), saved) << program;
        EXPECT_EQ(boxes.sink.count(), 0u) << boxes.sink.last_text().c_str();
    }
}
