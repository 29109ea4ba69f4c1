#pragma once
// A disk that does not answer: a file whose reads and writes from any
// thread but the one that made it (so: the file worker's) wait until the
// test releases it. Whatever the audio thread did meanwhile did not wait
// for the worker, and the worker moved no byte, however loaded the machine.
//
//     auto hold = std::make_shared<file_hold>();
//     auto file = std::make_shared<held_file<CMemFile>>(hold, bytes, size);
//     ... the worker stops in its first read of file ...
//     hold->release();

#include "framework/CFile.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class file_hold {
public:
    // Whatever waits goes on; later reads and writes go straight through.
    void release();
    // Worker side: waits until released. Gives up after 60 s, so that a
    // test whose audio thread waits for the worker fails instead of hanging.
    void wait();
    bool gave_up() const;

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool released_ = false;
    bool gave_up_ = false;
};

template <class File> class held_file : public File {
public:
    template <class... Args>
    explicit held_file(std::shared_ptr<file_hold> hold, Args&&... args)
        : File(std::forward<Args>(args)...), hold_(std::move(hold)) {}

    size_t Read(void* buffer, size_t count) override {
        wait();
        return File::Read(buffer, count);
    }
    void Write(const void* buffer, size_t count) override {
        wait();
        File::Write(buffer, count);
    }

private:
    void wait() {
        if (std::this_thread::get_id() != maker_) hold_->wait();
    }
    std::shared_ptr<file_hold> hold_;
    std::thread::id maker_ = std::this_thread::get_id();
};
