// The probe test modules; each build defines one of QVM_PROBE, QVM_OLDER_PROBE
// and QVM_TABLES (see probe_module.h).
#include "tests/plugins/module_library/probe_module.h"

#include <cstring>
#include <deque>

// Builds test modules that record what the host does to them and make host calls on request. Both
// dispatchers hand each opcode first to common_opcode, which logs it, and look further only when
// that returns -1. Audio goes through note_process, which also makes a host call queued earlier by
// op_call_in_process. The build macro picks the exports: getModuleProperties with makeModule, or a
// single main. All results gather in the log inside each instance's record.
#define QVM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Records live as long as the library: the host never frees them.
template <class T> T& new_record() {
    // One deque per record type; emplace_back on a deque leaves references to earlier elements
    // valid, so pointers already given to the host survive new instances.
    static std::deque<T> records;
    return records.emplace_back();
}

void note_opcode(probe::log& log, int32_t opcode, intptr_t index) {
    // Once 64 entries are kept, later ones are dropped and the counter stays at 64, so it is also
    // the number of valid entries.
    if (log.opcodes >= probe::max_logged) return;
    log.opcode_log[log.opcodes] = opcode;
    log.opcode_index[log.opcodes] = index;
    ++log.opcodes;
}

void note_event(probe::log& log, const qvm_event& e) {
    if (log.events >= probe::max_logged) return;
    log.event_log[log.events] = e;
    // note_process raises log.calls as it starts, so an event arriving after two process calls
    // stores 2.
    log.calls_before_event[log.events] = log.calls;
    ++log.events;
}

intptr_t call_host(qvm_dispatcher host, void* record, const qvm_host_call& c) {
    return host(record, static_cast<int32_t>(c.opcode), c.index, c.value, c.ptr, c.opt);
}

void note_process(probe::log& log, qvm_dispatcher host, void* record, int32_t offset, int32_t count) {
    if (log.calls < probe::max_logged) {
        log.call_counts[log.calls] = count;
        log.call_offsets[log.calls] = offset;
    }
    // Counts on past max_logged, unlike the opcode and event counters, so only the first 64 calls
    // have a stored count and offset.
    ++log.calls;
    if (log.pending) {
        // Cleared before the call, so a process call the host makes from inside it does not repeat
        // it, and a request queued meanwhile stays pending.
        log.pending = false;
        log.pending_answer = call_host(host, record, log.pending_call);
    }
    // Copies nothing until both In and Out have buffers. The offset applies to both: offset 16
    // with count 8 copies samples 16 to 23.
    for (int32_t i = 0; i < count && log.in && log.out; ++i) log.out[offset + i] = log.in[offset + i];
}

struct pin_text {
    const char* name;
    intptr_t direction, datatype;
    const char* default_text;
};
// Rows must stay in the order of probe::pin, because one index selects both the row here and the
// variable in pin_variable.
constexpr pin_text probe_pins[probe::pin_count] = {
    {"In", 0, 5, "0"},      {"Out", 1, 5, "0"},    {"Text", 0, 1, "probe"}, {"MIDI In", 0, 2, ""},
    {"MIDI Out", 1, 2, ""}, {"Choice", 1, 0, "0"}, {"Text Out", 1, 1, ""},
};

[[maybe_unused]] void* pin_variable(probe::log& log, int pin) {
    switch (pin) {
    case probe::pn_in:
        return &log.in;
    case probe::pn_out:
        return &log.out;
    case probe::pn_text:
        return &log.text;
    case probe::pn_choice:
        return &log.choice;
    case probe::pn_text_out:
        return &log.text_out;
    // The two MIDI pins end here: they have no variable in the log.
    default:
        return nullptr;
    }
}

[[maybe_unused]] intptr_t list_probe_pin(probe::log& log, intptr_t index, qvm_pin* pin) {
    if (index < 0 || index >= probe::pin_count) return 0;
    const pin_text& t = probe_pins[index];
    // Points into this instance's log, so a buffer address stored through the pin is the one
    // note_process reads.
    pin->variable = pin_variable(log, static_cast<int>(index));
    pin->direction = t.direction;
    pin->datatype = t.datatype;
    pin->name = t.name;
    pin->default_text = t.default_text;
    return 1;
}

// What every form answers alike; -1 for what it leaves to its own.
intptr_t common_opcode(probe::log& log, qvm_dispatcher host, void* record, int32_t opcode, intptr_t index,
                       intptr_t value, void* ptr, float opt) {
    // Logged before the switch, so opcodes answered with -1 are recorded too.
    note_opcode(log, opcode, index);
    switch (opcode) {
    case QVM_OPEN:
        ++log.opened;
        return 1;
    case QVM_CLOSE:
        ++log.closed;
        return 0;
    case QVM_SET_SAMPLE_RATE:
        log.sample_rate = opt;
        return 0;
    case QVM_SET_BLOCK_SIZE:
        log.block_size = value;
        return 0;
    case QVM_IS_IDLE:
        return log.idle_answer;
    case QVM_SDK_MESSAGE:
        ++log.sdk_messages;
        log.sdk_value = value;
        log.sdk_count = index;
        if (ptr)
            std::memcpy(log.sdk_bytes, ptr,
                        static_cast<size_t>(index < probe::max_logged ? index : probe::max_logged));
        return 0;
    case probe::op_call_now:
        return call_host(host, record, *static_cast<const qvm_host_call*>(ptr));
    case probe::op_call_in_process:
        // Copied by value, so the request need not outlive this call; a second one before the next
        // process call replaces the first.
        log.pending_call = *static_cast<const qvm_host_call*>(ptr);
        log.pending = true;
        return 0;
    default:
        return -1;
    }
}

} // namespace

#if defined(QVM_PROBE) || defined(QVM_TABLES)
namespace {

#ifdef QVM_PROBE
// The position here becomes newer_instance::module, and list_pin chooses its fault by that number,
// so reordering the names moves the faults.
constexpr const char* module_ids[] = {"probe.module", "probe.bad_type", "probe.bad_direction", "probe.flags"};
#else
// ask_for_table gives position 0 the small table and the other the large one.
constexpr const char* module_ids[] = {"tables.small", "tables.large"};
#endif
constexpr int module_count = static_cast<int>(sizeof module_ids / sizeof module_ids[0]);

intptr_t list_pin(probe::newer_instance& r, intptr_t index, qvm_pin* pin) {
#ifdef QVM_TABLES
    (void)r, (void)index, (void)pin;
    return 0;
#else
    if (!list_probe_pin(r.log, index, pin)) return 0;
    // The faults are applied over a correctly filled pin, so one field differs: here the Choice
    // pin's data type becomes 9 in place of 0.
    if (r.module == 1 && index == probe::pn_choice) pin->datatype = 9;
    if (r.module == 2 && index == probe::pn_text) pin->direction = 7;
    if (r.module == 3) pin->flags = ~intptr_t{0};
    return 1;
#endif
}

[[maybe_unused]] void ask_for_table(probe::newer_instance& r) {
    const intptr_t count = r.module == 0 ? probe::small_table : probe::large_table;
    // The host gets the address of log.table to write the table's pointer through, and the sample
    // rate held at that moment, which is 0 if none was set before open.
    r.log.table_answer = r.host(&r.head, QVM_HOST_SHARED_TABLE, reinterpret_cast<intptr_t>(&r.log.table),
                                count, const_cast<char*>(probe::table_name), r.log.sample_rate);
    // Any answer but 0 leaves filled false and the contents untouched, so a test can tell which
    // instance wrote the table.
    if (r.log.table_answer != 0 || !r.log.table) return;
    // Gives each entry its own value: entry 0 holds 0.5 and entry 63 holds 63.5.
    for (intptr_t i = 0; i < count; ++i) r.log.table[i] = static_cast<float>(i) + 0.5f;
    r.log.filled = true;
}

intptr_t newer_dispatcher(void* instance, int32_t opcode, intptr_t index, intptr_t value, void* ptr,
                          float opt) {
    auto& r = *static_cast<probe::newer_instance*>(instance);
    const intptr_t answer = common_opcode(r.log, r.host, instance, opcode, index, value, ptr, opt);
#ifdef QVM_TABLES
    // Runs before the return below, since common_opcode has already answered the open with 1.
    if (opcode == QVM_OPEN) ask_for_table(r);
#endif
    if (answer != -1) return answer;
    return opcode == QVM_GET_PIN ? list_pin(r, index, static_cast<qvm_pin*>(ptr)) : 0;
}

void newer_process(void* context, int32_t offset, int32_t count) {
    auto& r = *static_cast<probe::newer_instance*>(context);
    note_process(r.log, r.host, &r.head, offset, count);
}

void newer_event(void* context, qvm_event* e) {
    note_event(static_cast<probe::newer_instance*>(context)->log, *e);
}

} // namespace

QVM_EXPORT int32_t getModuleProperties(int32_t index, qvm_properties* p) {
    if (index < 0 || index >= module_count) return 0;
    p->id = module_ids[index];
    p->name = module_ids[index];
    return 1;
}

QVM_EXPORT void* makeModule(int32_t index, int32_t mode, qvm_dispatcher host, void* host_object) {
    if (index < 0 || index >= module_count || mode != QVM_MODE_ENGINE) return nullptr;
    auto& r = new_record<probe::newer_instance>();
    r.head.host_object = host_object;
    // newer_process and newer_event cast their context back to the whole record, so it must be
    // this address.
    r.head.context = &r;
    r.head.dispatcher = &newer_dispatcher;
    r.head.process = &newer_process;
    r.head.event = &newer_event;
    r.host = host;
    r.module = index;
    return &r;
}
#endif

#ifdef QVM_OLDER_PROBE
namespace {

intptr_t older_dispatcher(void* instance, int32_t opcode, intptr_t index, intptr_t value, void* ptr,
                          float opt) {
    // The cast relies on head being the record's first member, as probe_main returns only the
    // address of head.
    auto& r = *static_cast<probe::older_instance*>(instance);
    const intptr_t answer = common_opcode(r.log, r.host, instance, opcode, index, value, ptr, opt);
    if (answer != -1) return answer;
    switch (opcode) {
    case QVM_GET_UNIQUE_ID:
        // The buffer must hold 12 bytes, the terminating zero included.
        std::strcpy(static_cast<char*>(ptr), "older.probe");
        return 1;
    case QVM_GET_NAME:
        std::strcpy(static_cast<char*>(ptr), "Older Probe");
        return 1;
    case QVM_GET_PIN:
        return list_probe_pin(r.log, index, static_cast<qvm_pin*>(ptr));
    case QVM_EVENT:
        // This form sets no event callback, so events arrive as an opcode and appear in the opcode
        // log as well.
        note_event(r.log, *static_cast<const qvm_event*>(ptr));
        return 0;
    default:
        return 0;
    }
}

void older_process(void* record, int32_t offset, int32_t count) {
    auto& r = *static_cast<probe::older_instance*>(record);
    note_process(r.log, r.host, &r.head, offset, count);
}

} // namespace

// A C++ function may not be called main: its symbol is named instead.
QVM_EXPORT qvm_main_instance* probe_main(qvm_dispatcher host) __asm__("main");
QVM_EXPORT qvm_main_instance* probe_main(qvm_dispatcher host) {
    auto& r = new_record<probe::older_instance>();
    r.head.dispatcher = &older_dispatcher;
    r.head.process = &older_process;
    r.host = host;
    return &r.head;
}
#endif
