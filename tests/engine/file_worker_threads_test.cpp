// The file worker against a writer and a reader on threads of their own:
// what a recorder appended reaches the file whole and in order, what a
// player reads is the file's bytes or counted zeros, never anything else.

#include "engine/file_read_stream.h"
#include "engine/file_worker.h"
#include "engine/file_write_stream.h"
#include "framework/CFile.h"
#include "tests/engine/held_file_fixture.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

uint8_t pattern(uint64_t position) {
    return static_cast<uint8_t>((position * 131 + (position >> 8)) & 0xFF);
}

std::vector<uint8_t> patterned(size_t size) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = pattern(i);
    return v;
}

// A file whose writes fail once `limit` bytes were written.
class failing_file : public CMemFile {
public:
    explicit failing_file(size_t limit) : limit_(limit) {}
    void Write(const void* bytes, size_t count) override {
        if (GetLength() + count > limit_) throw CFileException(CFileException::diskFull, "full");
        CMemFile::Write(bytes, count);
    }

private:
    size_t limit_;
};

struct appended {
    std::vector<uint8_t> bytes; // what was accepted, in order
    int refused = 0;
};

// Chunks of 1 to 2048 bytes, as recorders append them.
appended append_chunks(file_write_stream& s, int chunks) {
    appended out;
    std::vector<uint8_t> chunk;
    for (int c = 0; c < chunks; ++c) {
        chunk.resize(1 + (c * 977) % 2048);
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(c + i);
        if (s.append(chunk.data(), chunk.size()))
            out.bytes.insert(out.bytes.end(), chunk.begin(), chunk.end());
        else
            ++out.refused;
        if (c % 64 == 0) std::this_thread::yield();
    }
    return out;
}

std::vector<uint8_t> contents(CMemFile& f) {
    return std::vector<uint8_t>(f.GetData(), f.GetData() + f.GetLength());
}

} // namespace

TEST(FileWorkerThreads, WrittenBytesReachTheFileInOrderAndFinishWaitsForThem) {
    struct row {
        size_t capacity;
        int delay_us;
    };
    // The first ring holds all 3000 chunks, so nothing is refused however
    // slow the worker; the second is small and its worker slowed.
    for (row r : {row{4 << 20, 0}, row{8192, 200}}) {
        file_worker worker;
        worker.set_pass_delay(std::chrono::microseconds(r.delay_us));
        CMemFile file(64 * 1024);
        file_write_stream stream(worker, file, r.capacity);
        appended out;
        std::thread audio([&] { out = append_chunks(stream, 3000); });
        audio.join();
        EXPECT_TRUE(stream.finish());
        EXPECT_EQ(contents(file), out.bytes) << "capacity " << r.capacity;
        EXPECT_EQ(stream.bytes_written(), out.bytes.size());
        if (r.capacity == (4u << 20)) {
            EXPECT_EQ(out.refused, 0);
        }
        // After finish the file is the caller's: a header goes in front.
        file.SeekToBegin();
        file.Write("RIFF", 4);
    }
}

TEST(FileWorkerThreads, AFailedWriteRefusesTheRestAndFinishReportsIt) {
    file_worker worker;
    failing_file file(10000);
    file_write_stream stream(worker, file, 1 << 16);
    std::thread audio([&] {
        std::vector<uint8_t> chunk(2048, 7);
        for (int i = 0; i < 200 && !stream.failed(); ++i) {
            (void)stream.append(chunk.data(), chunk.size());
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    audio.join();
    EXPECT_FALSE(stream.finish());
    EXPECT_TRUE(stream.failed());
    uint8_t b = 0;
    EXPECT_FALSE(stream.append(&b, 1));
    EXPECT_LE(file.GetLength(), 10000u);
    // A header counts what reached the file, none of what was dropped.
    EXPECT_EQ(stream.bytes_written(), file.GetLength());
}

TEST(FileWorkerThreads, FinishWithoutARunningWorkerWritesOnTheCallingThread) {
    file_worker worker;
    CMemFile file;
    file_write_stream stream(worker, file, 4096);
    worker.stop();
    ASSERT_TRUE(stream.append("abc", 3));
    EXPECT_TRUE(stream.finish());
    EXPECT_EQ(file.GetLength(), 3u);
}

namespace {

// Counts its calls and the bytes each was told of.
struct counting_completion : file_write_completion {
    std::atomic<int> calls{0};
    std::atomic<uint64_t> bytes{0};
    std::atomic<bool> ok{false};
    void complete_file(uint64_t written, bool all_written) noexcept override {
        bytes.store(written);
        ok.store(all_written);
        calls.fetch_add(1);
    }
};

} // namespace

// A recorder at its time limit: the audio thread asks and goes on without
// waiting; the worker completes the file once every byte is in, and
// nothing more is taken. Without a request, finish completes it.
TEST(FileWorkerThreads, ACompletionRunsOnceAfterTheLastByteWhetherAskedForOrAtFinish) {
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "asked for" : "at finish");
        auto hold = std::make_shared<file_hold>();
        held_file<CMemFile> file(hold);
        file_worker worker;
        counting_completion done;
        file_write_stream stream(worker, file, 1 << 16, &done);
        const std::vector<uint8_t> data = patterned(5000);
        std::thread audio([&] {
            EXPECT_TRUE(stream.append(data.data(), data.size()));
            if (asked) stream.request_completion();
        });
        audio.join();
        EXPECT_EQ(stream.append(data.data(), 1), !asked);
        EXPECT_FALSE(stream.completed()); // the worker waits in its first write
        hold->release();
        EXPECT_TRUE(stream.finish());
        EXPECT_TRUE(stream.completed());
        EXPECT_EQ(done.calls.load(), 1);
        EXPECT_EQ(done.bytes.load(), asked ? 5000u : 5001u);
        EXPECT_TRUE(done.ok.load());
        EXPECT_FALSE(hold->gave_up());
    }
}

namespace {

struct read_check {
    uint64_t real = 0, zeros = 0;
    int wrong = 0;
};

// Reads in refill-sized pieces, now and then jumping as a looping player
// does, and checks every byte against the pattern.
read_check read_with_jumps(file_read_stream& s, bool waiting, int reads) {
    read_check c;
    std::vector<uint8_t> buf(8160);
    uint64_t pos = 0;
    for (int r = 0; r < reads; ++r) {
        if (r % 37 == 36) pos = (pos * 7) % (s.size() / 2); // a loop wrap or a new start
        size_t n = 1 + (static_cast<size_t>(r) * 613) % buf.size();
        size_t got = waiting ? s.read_waiting(pos, buf.data(), n) : s.read(pos, buf.data(), n);
        for (size_t i = 0; i < n; ++i) {
            uint8_t expected = (i < got && pos + i < s.size()) ? pattern(pos + i) : 0;
            if (buf[i] != expected) ++c.wrong;
        }
        c.real += got;
        c.zeros += n - got;
        pos += n;
        if (pos >= s.size()) pos = 0;
    }
    return c;
}

} // namespace

TEST(FileWorkerThreads, ReadsGiveTheFileBytesOrCountedZerosAcrossJumps) {
    const std::vector<uint8_t> data = patterned(3 << 20);
    auto file = std::make_shared<CMemFile>(data.data(), data.size());
    file_worker worker;
    worker.set_pass_delay(std::chrono::microseconds(50));
    file_read_stream stream(worker, file, 0, data.size());
    read_check c;
    std::thread audio([&] {
        for (int r = 0; r < 400; ++r) {
            read_check one = read_with_jumps(stream, false, 1);
            c.real += one.real, c.zeros += one.zeros, c.wrong += one.wrong;
        }
    });
    audio.join();
    EXPECT_EQ(c.wrong, 0);
    EXPECT_LE(stream.missing_bytes(), c.zeros);
}

TEST(FileWorkerThreads, WaitingReadsAreCompleteEvenFromASlowWorker) {
    const std::vector<uint8_t> data = patterned(1 << 20);
    // The stretch starts 100 bytes into the file, as a WAV file's data does.
    std::vector<uint8_t> image(100, 0xEE);
    image.insert(image.end(), data.begin(), data.end());
    auto file = std::make_shared<CMemFile>(image.data(), image.size());
    file_worker worker;
    worker.set_pass_delay(std::chrono::microseconds(300));
    file_read_stream stream(worker, file, 100, data.size(), 4, 4096);
    read_check c;
    std::thread audio([&] { c = read_with_jumps(stream, true, 300); });
    audio.join();
    EXPECT_EQ(c.wrong, 0);
    EXPECT_EQ(stream.missing_bytes(), 0u);
}

TEST(FileWorkerThreads, AStalledWorkerCostsZerosNeverAWait) {
    const std::vector<uint8_t> data = patterned(1 << 18);
    auto hold = std::make_shared<file_hold>();
    auto file = std::make_shared<held_file<CMemFile>>(hold, data.data(), data.size());
    file_worker worker;
    file_read_stream stream(worker, file, 0, data.size());
    std::vector<uint8_t> buf(4096, 1);
    size_t got = 0;
    for (int i = 0; i < 20; ++i) got += stream.read(static_cast<uint64_t>(i) * buf.size(), buf.data(), buf.size());
    hold->release();
    EXPECT_FALSE(hold->gave_up()) << "a read waited for the worker";
    EXPECT_EQ(stream.missing_bytes(), 20 * buf.size() - got);
    EXPECT_GT(stream.missing_bytes(), 0u);
}

TEST(FileWorkerThreads, ClientsComeAndGoWhileTheWorkerServesOthers) {
    const std::vector<uint8_t> data = patterned(1 << 16);
    auto file = std::make_shared<CMemFile>(data.data(), data.size());
    file_worker worker;
    CMemFile out;
    file_write_stream writer(worker, out, 1 << 16);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        uint8_t b[64] = {};
        while (!done.load()) {
            (void)writer.append(b, sizeof b);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    for (int i = 0; i < 50; ++i) {
        file_read_stream reader(worker, file, 0, data.size(), 2, 1024);
        reader.restart(static_cast<uint64_t>(i) * 512);
    }
    done.store(true);
    audio.join();
    EXPECT_TRUE(writer.finish());
    EXPECT_EQ(out.GetLength() % 64, 0u);
    worker.stop();
    EXPECT_FALSE(worker.is_running());
}
