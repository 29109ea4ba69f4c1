// The MIDI automator's two DSP halves in a program container with a patch
// manager: controllers, RPNs and NRPNs in, to the parameters mapped to
// their MIDI ids; control and parameter changes out as controller messages.
#include "modules/midi/ug_midi_automator.h"

#include "document/dsp_patch_manager.h"
#include "document/dsp_patch_parameter.h"
#include "document/persistance_registry.h"
#include "engine/connector.h"
#include "engine/controller_client.h"
#include "tests/document/patch_rig_fixture.h"
#include "tests/modules/midi/voice_fixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace patch_test;

namespace {

// Records what arrives with its time. The base class supplies the plugs; plug 1 is the MIDI input
// the rig connects.
class midi_listener : public ug_midi_device {
public:
    ug_base* create_instance() override { return new midi_listener; }
    void on_midi(uint32_t time, uint32_t message) override { got.push_back({time, message}); }
    std::vector<std::pair<uint32_t, uint32_t>> got;
    std::vector<uint32_t> words() const {
        std::vector<uint32_t> w;
        for (const auto& g : got) w.push_back(g.second);
        return w;
    }
};

// A control filed under a controller, as the container sees one.
struct filed_control : controller_client {
    ug_base* module = nullptr;
    int32_t id = 7, nrpn = 0;
    float value = 0.5f;
    ug_base* controller_module() override { return module; }
    int32_t get_controller_id() const override { return id; }
    int32_t get_nrpn() const override { return nrpn; }
    float get_value_as_float() override { return value; }
};

std::vector<uint8_t> float_bytes(float v) {
    std::vector<uint8_t> b;
    put_float(b, v);
    return b;
}
std::vector<uint8_t> unit_range() {
    std::vector<uint8_t> b;
    put_float(b, 0);
    put_float(b, 1);
    return b;
}

// The channel counts from 0 and is ORed into the status byte, so it must be 0 to 15: cc(7, 127, 3)
// has status 0xB3.
constexpr uint32_t cc(int controller, int value, int channel = 0) {
    return midi_word(0xB0 | channel, controller, value);
}

// The receiver and the sender in the rig's program container, the sender's
// "MIDI Out" heard by a listener.
struct automator_rig : twin_rig {
    ug_midi_automator in;
    ug_midi_automator_out out;
    midi_listener heard;

    explicit automator_rig(const char* channel = "-1", bool send_all = false) {
        for (ug_base* m :
             {static_cast<ug_base*>(&in), static_cast<ug_base*>(&out), static_cast<ug_base*>(&heard)}) {
            make_plugs(*m, engine);
            m->set_parent_container(&programs);
            m->set_program_container(&programs);
        }
        in.get_plug(ug_midi_automator::pn_channel)->ParseValue(channel);
        in.get_plug(ug_midi_automator::pn_send_all)->ParseValue(send_all ? "1" : "0");
        // Channel and "Send All" are set on the receiver alone, yet the sender's words carry the
        // channel, so the sender relies on its partner for it.
        out.set_partner(&in);
        connect_plugs(out.get_plug(ug_midi_automator_out::pn_midi_out), heard.get_plug(1));
        programs.set_automation_sender(&out);
        in.sort_number = 10;
        out.sort_number = 9;
        heard.sort_number = 8;
        for (ug_base* m :
             {static_cast<ug_base*>(&in), static_cast<ug_base*>(&out), static_cast<ug_base*>(&heard)})
            m->open();
        run();
    }
    ~automator_rig() {
        // The modules are members of this struct and die before the base, which has the container.
        // Both links are undone first, or the container would keep a sender that is gone.
        programs.set_automation_sender(&sender);
        out.get_plug(ug_midi_automator_out::pn_midi_out)->DeleteConnectors();
    }
    void midi(uint32_t word) {
        // Each word is run before the next is posted, since data entry acts on the number selected
        // by the words before it.
        in.post_midi_event(engine.now(), static_cast<int32_t>(word),
                           in.get_plug(ug_midi_automator::pn_midi_in));
        run();
    }
    dsp_patch_parameter_base* twin(qv::msg_handle handle, int32_t id) {
        // The range 0 to 1 makes the normalised value equal the value. The id has the kind above
        // its low 24 bits and the number in them: 0x4000082 is kind 4, number 130.
        return init(DSP_PP_TYPE_FLOAT, handle, -1, id, float_bytes(0), unit_range());
    }
};

} // namespace

TEST(MidiAutomator, ControllersRpnsAndNrpnsReachTheParametersOfTheirIds) {
    automator_rig r;
    auto* cc7 = r.twin(0x9001, 0x2000007);
    auto* rpn0 = r.twin(0x9002, 0x3000000);
    auto* nrpn130 = r.twin(0x9003, 0x4000082);
    auto* cc38 = r.twin(0x9004, 0x2000026);
    auto* cc74 = r.twin(0x9005, 0x200004A);

    r.midi(cc(7, 100));
    // The coarse byte counts in steps of 128 and full scale is 127 * 128 = 16256, so 100 gives
    // 12800 / 16256 and a coarse 127 alone reaches 1.
    EXPECT_FLOAT_EQ(cc7->GetNormalised(), 12800.0f / 16256.0f);
    r.midi(cc(74, 127));
    EXPECT_FLOAT_EQ(cc74->GetNormalised(), 1.0f);

    for (uint32_t w : {cc(101, 0), cc(100, 0), cc(6, 12)}) r.midi(w);
    EXPECT_EQ(r.in.rpn(), 0);
    // 12 * 128 = 1536. RPN 0 is stored at 0x4000, just past the largest 14-bit number, 0x3FFF, so
    // it cannot collide with NRPN 0.
    EXPECT_EQ(r.in.data_entry(0x4000), 1536);
    EXPECT_FLOAT_EQ(rpn0->GetNormalised(), 1536.0f / 16256.0f);

    // NRPN 130: its data entry is its own; the LSB updates the stored value
    // but is reported as controller 38.
    for (uint32_t w : {cc(99, 1), cc(98, 2), cc(6, 64)}) r.midi(w);
    // 1 * 128 + 2 = 130. Selecting an NRPN drops the RPN selection, so the data entry that follows
    // has one target.
    EXPECT_EQ(r.in.nrpn(), 130);
    EXPECT_EQ(r.in.rpn(), -1);
    EXPECT_FLOAT_EQ(nrpn130->GetNormalised(), 8192.0f / 16256.0f);
    r.midi(cc(38, 5));
    EXPECT_EQ(r.in.data_entry(130), 8197);
    EXPECT_FLOAT_EQ(cc38->GetNormalised(), 8197.0f / 16256.0f);
    EXPECT_FLOAT_EQ(nrpn130->GetNormalised(), 8192.0f / 16256.0f);
    EXPECT_EQ(r.in.data_entry(0x4000), 1536) << "RPN 0 keeps its own";
}

TEST(MidiAutomator, TheSenderPlaysControllersNumbersAndDataEntry) {
    automator_rig r("3");
    const uint32_t t = r.engine.now();
    const float half = 8128.0f / 16256.0f; // 63 and 64
    // 300 = 2 * 128 + 44 selects the number, coarse part first, and then 8128 goes out as data
    // entry, coarse 63 and fine 64.
    r.out.send_controller(t, 99, 300, half);
    r.run();
    EXPECT_EQ(r.heard.words(),
              (std::vector<uint32_t>{cc(99, 2, 3), cc(98, 44, 3), cc(6, 63, 3), cc(38, 64, 3)}));
    r.heard.got.clear();
    const uint32_t u = r.engine.now();
    // Of these four calls the first and the third are dropped, because their times lie behind the
    // clock or the last message sent. Controller 7 adds its fine byte on 7 + 32 = 39; controller
    // 74 is above 63 and has none.
    r.out.send_controller(u - 1, 7, 0, 1.0f); // before the sender's clock
    r.out.send_controller(u + 10, 7, 0, 1.0f);
    r.out.send_controller(u + 5, 7, 0, 0.0f); // earlier than the last sent
    r.out.send_controller(u + 20, 74, 0, 1.0f);
    r.run();
    EXPECT_EQ(r.heard.got, (std::vector<std::pair<uint32_t, uint32_t>>{
                               {u + 10, cc(7, 127, 3)}, {u + 10, cc(39, 0, 3)}, {u + 20, cc(74, 127, 3)}}));

    // Parameters: kinds 2, 3 and 4; nothing for no mapping, a learn pending,
    // kinds 0 and 1, or a program change while "Send All" is off.
    r.run();
    r.heard.got.clear();
    for (int32_t id : {-1, -2, 0x0000007, 0x1000007}) r.out.on_parameter_change(1.0f, id, 0);
    // The last argument, 1, is what marks this as a program change; the id itself is of a kind
    // that is sent.
    r.out.on_parameter_change(1.0f, 0x2000007, 1);
    r.run();
    EXPECT_TRUE(r.heard.got.empty());
    r.out.on_parameter_change(0.0f, 0x3000001, 0);
    r.run();
    EXPECT_EQ(r.heard.words(),
              (std::vector<uint32_t>{cc(101, 0, 3), cc(100, 1, 3), cc(6, 0, 3), cc(38, 0, 3)}));
}

TEST(MidiAutomator, SendAllOnPatchChangeSendsEveryControlASubBlockLater) {
    automator_rig r("-1", true);
    filed_control control;
    control.module = &r.heard;
    r.programs.file_control(&control);
    r.run(128);
    r.heard.got.clear();
    const uint32_t t = r.engine.now();
    r.in.post_program_change(t, 3);
    r.run(128);
    // 0.5 * 16256 = 8128 = 63 * 128 + 64, hence 63 and 64; both carry the time t + 64.
    EXPECT_EQ(r.heard.got,
              (std::vector<std::pair<uint32_t, uint32_t>>{{t + 64, cc(7, 63)}, {t + 64, cc(39, 64)}}));
    // The control is declared after the rig and so dies first; the container must not keep a
    // pointer to it.
    r.programs.unfile_control(&control);
}
