// Shared tables of external modules (host opcode 20): shared by name, rate
// and entry count, filled by the instance that made them, never made on the
// audio thread.
#include "tests/hosting/external_module_fixture.h"
#include "tests/plugins/module_library/probe_module.h"

#include "engine/LookupTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The cast to newer_instance is unconditional, so this fits only modules whose record has that
// type.
probe::log& log_of(const ug_plugin& m) {
    return external_module_rig::record_of<probe::newer_instance>(m).log;
}

TEST(UgPluginTables, OneNameAndSizeIsSharedAndFilledOnceAndOtherSizesAndRatesGetTheirOwn) {
    external_module_rig r(32, 44100.0);
    r.load("tables.qvm");
    probe::log& first = log_of(r.add("tables.small"));
    probe::log& second = log_of(r.add("tables.small"));
    probe::log& large = log_of(r.add("tables.large"));
    r.rig.start();

    // Answer 0 tells the asker that it made the table and has to fill it; answer 1 says the table
    // already exists and must be left alone.
    EXPECT_EQ(first.table_answer, 0);
    EXPECT_TRUE(first.filled);
    ASSERT_NE(first.table, nullptr);
    EXPECT_EQ(second.table_answer, 1);
    EXPECT_FALSE(second.filled);
    EXPECT_EQ(second.table, first.table);
    // Entry i holds i + 0.5, so the last of 64 entries reads 63.5 through the second module's
    // pointer.
    EXPECT_EQ(second.table[probe::small_table - 1], 63.5f); // the first one's values
    EXPECT_EQ(large.table_answer, 0);
    EXPECT_TRUE(large.filled);
    EXPECT_NE(large.table, first.table);

    // The key joins name, rate in millihertz and entry count: 44100.0 Hz becomes 44100000 mHz.
    ULookup* small = r.rig.app.tables.FindLookupTable("Test Table [44100000 mHz, 64]");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->size, probe::small_table);
    EXPECT_EQ(small->data, first.table);

    // Another engine of the same instance at another rate.
    QvAudioMaster other(&r.rig.app);
    other.SetSampleRate(48000.0);
    other.SetSubBlockSize(32);
    // Declared after the engine it belongs to, so it is destroyed before that engine.
    std::unique_ptr<ug_plugin> at_48k(&r.make("tables.small", &other));
    other.Start(nullptr);
    at_48k->open();
    probe::log& third = log_of(*at_48k);
    EXPECT_EQ(third.table_answer, 0);
    EXPECT_NE(third.table, first.table);
    // Making the 48 kHz table must neither move nor refill the 44.1 kHz one, whose entry 10 still
    // reads 10.5.
    EXPECT_EQ(small->size, probe::small_table);
    EXPECT_EQ(small->data, first.table);
    EXPECT_EQ(first.table[10], 10.5f);
    at_48k->close();
}

TEST(UgPluginTables, OnTheAudioThreadTablesAreFoundButNeverMade) {
    external_module_rig r(32, 44100.0);
    r.load("tables.qvm");
    r.load("probe.qvm");
    ug_plugin& tables = r.add("tables.small");
    ug_plugin& asker = r.add("probe.module");
    r.rig.run(32);

    // The request is only stored here and carried out during the next run, which writes through
    // this address; the variable has to outlive that run.
    float* found = nullptr;
    probe_call_in_process(asker, QVM_HOST_SHARED_TABLE, reinterpret_cast<intptr_t>(&found),
                          probe::small_table, const_cast<char*>(probe::table_name), 44100.0f);
    r.rig.run(32);
    EXPECT_EQ(log_of(asker).pending_answer, 1);
    EXPECT_EQ(found, log_of(tables).table);

    // Starts out non-null, so the null found after the run proves that the host wrote it.
    float dummy = 0;
    float* missing = &dummy;
    probe_call_in_process(asker, QVM_HOST_SHARED_TABLE, reinterpret_cast<intptr_t>(&missing), 32,
                          const_cast<char*>("Never Made"), 44100.0f);
    r.rig.run(32);
    // Still 1 and not 0, because 0 would ask the module to fill a table it did not get.
    EXPECT_EQ(log_of(asker).pending_answer, 1);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(asker.missing_tables(), 1u);
    EXPECT_EQ(r.rig.app.tables.FindLookupTable("Never Made [44100000 mHz, 32]"), nullptr);
}

} // namespace
