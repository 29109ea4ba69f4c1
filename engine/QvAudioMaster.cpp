/*
 * Runs a graph of modules in time with the host's audio blocks. RunBlock claims owner_, serves
 * queued messages and flagged work, then cuts the block into slices that never cross a sub-block
 * boundary and runs the linked modules over each in descending sort order. UI messages wait for
 * the next block, or are drained directly under the same owner_ when no audio is live. Start must
 * come first, since it resets the run list and the clocks and opens the root. Lookup tables, paths
 * and host calls go through the application when there is one.
 */
#include "engine/QvAudioMaster.h"

#include "engine/file_worker.h"
#include "engine/fpu_state.h"
#include "engine/helpers.h"
#include "engine/my_msg_que_stream.h"
#include "engine/output_file_name.h"
#include "engine/shared_lookup_store.h"
#include "engine/ug_base.h"
#include "framework/CFile.h"
#include "framework/os.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

namespace {

constexpr int32_t id_noti = fourcc("noti");
constexpr int32_t id_mbox = fourcc("mbox");

} // namespace

QvAudioMaster::QvAudioMaster(engine_application* app) : EventProcessor(nullptr), app_(app) {
    time_info_.tempo = 120.0;
    ui_queue_.set_hooks([this] { ScheduleUiQueueDrain(); }, [this] { DrainUiQueueNow(); });
    automation_queue_.set_hooks(
        [this] {
            if (IsRunning() && IsAudioAlive()) {
                // The specific flag is set before work_pending_, because serve_pending_work clears
                // work_pending_ first and then looks at the others. In the reverse order a block
                // could use up work_pending_, miss the flag and leave the queue waiting for some
                // later signal.
                automation_drain_flagged_.store(true, std::memory_order_release);
                work_pending_.store(true, std::memory_order_release);
            }
        },
        nullptr);
    if (app_) {
        RegisterMsgTarget(this, app_->GetApplicationHandle());
    } else {
        // No application: a handle of its own still carries "noti" for
        // modules that have none. Nothing on a UI side ever addresses it.
        own_handle_ = qv::handle_registry::acquire(this);
        RegisterMsgTarget(this, own_handle_);
    }
}

QvAudioMaster::~QvAudioMaster() {
    engine_running_.store(false, std::memory_order_release);
    if (file_worker_) file_worker_->stop();
    handles_.clear();
    if (own_handle_ != qv::no_handle) qv::handle_registry::release(own_handle_);
}

// --- shared tables -----------------------------------------------------------

ULookup* QvAudioMaster::GetLookupTable(const CString& name, int32_t key) {
    // The engine's own store serves when there is no application or it answers null; it is made at
    // the first such request.
    if (app_)
        if (ULookup* t = app_->GetLookupTable(name, key)) return t;
    if (!own_tables_) own_tables_ = std::make_unique<shared_lookup_store>();
    return own_tables_->GetLookupTable(name, key);
}

ULookup* QvAudioMaster::FindLookupTable(const char* name) const {
    if (app_)
        if (ULookup* t = app_->FindLookupTable(name)) return t;
    return own_tables_ ? own_tables_->FindLookupTable(name) : nullptr;
}

ULookup_Integer* QvAudioMaster::GetLookupTableInteger(const CString& name, int32_t key) {
    if (app_)
        if (ULookup_Integer* t = app_->GetLookupTableInteger(name, key)) return t;
    if (!own_tables_) own_tables_ = std::make_unique<shared_lookup_store>();
    return own_tables_->GetLookupTableInteger(name, key);
}

// --- settings ----------------------------------------------------------------

int QvAudioMaster::ComputeSubBlockSize(int n) {
    if (n < 1) return 1;
    if (n < 96) return n;
    // The result divides n exactly. The first search finds a divisor giving at least 96 samples;
    // the second accepts a smaller size only if it lies nearer to 96, with a floor of 30. For n =
    // 441, q = 4 and d = 3 give 147; limit is 192 - 147 = 45, m is 9, and e = 7 gives 63, which is
    // returned. For 512 the candidate 128 stands, as neither 6 nor 7 divides it.
    const int q = n / 96;
    int d = q;
    while (d > 1 && n % d != 0) --d;
    const int candidate = n / d;
    int limit = 192 - candidate;
    if (limit <= 30) limit = 30;
    const int m = n / limit;
    for (int e = q + 1; e < m; ++e)
        if (n % e == 0) return n / e;
    return candidate;
}

int QvAudioMaster::SetSubBlockSize(int host_block_size) {
    if (!opened_) sub_block_size_ = ComputeSubBlockSize(host_block_size);
    return sub_block_size_;
}

// --- life cycle --------------------------------------------------------------

void QvAudioMaster::Start(ug_base* root) {
    // Links left over from an earlier start would make modules look linked.
    for (EventProcessor* p = run_head_; p;) {
        EventProcessor* n = p->next;
        p->previous = p->next = nullptr;
        p = n;
    }
    now_ = 0;
    clock = 0;
    sub_block_start_ = 0;
    slice_end_ = 0;
    host_block_start_ = 0;
    stop_requested_.store(false, std::memory_order_release);
    ui_drain_flagged_.store(false, std::memory_order_release);
    work_pending_.store(false, std::memory_order_release);
    run_head_ = running_ = cursor_ = nullptr;
    in_pass_ = false;
    opened_ = true;
    engine = this;
    if (!root) return;
    root->set_engine(this);
    root->open();
}

int QvAudioMaster::Run() {
    started_.store(true, std::memory_order_release);
    return 0;
}

void QvAudioMaster::RequestStop() {
    stop_requested_.store(true, std::memory_order_release);
    work_pending_.store(true, std::memory_order_release);
}

void QvAudioMaster::FlagApplicationWork() {
    application_work_flagged_.store(true, std::memory_order_release);
    work_pending_.store(true, std::memory_order_release);
}

bool QvAudioMaster::RunBlock(int sample_count, block_client* client) noexcept {
    // A count of 0 still serves pending work and runs one pass of zero samples.
    if (sample_count < 0) sample_count = 0;
    int expected = owner_none;
    // A direct drain is inside the modules on another thread; this block is
    // dropped rather than waited for.
    if (!owner_.compare_exchange_strong(expected, owner_block, std::memory_order_acquire)) return false;
    bool ok = true;
    {
        scoped_audio_fpu_state fpu;
        host_block_start_ = now_;
        process_level_ = -1;
        try {
            serve_pending_work();
            if (client) client->on_block_start(*this);
            run_slices(sample_count);
        } catch (const std::exception& e) {
            ok = false;
            report_error(e.what());
        } catch (...) {
            ok = false;
            report_error("unknown exception");
        }
        // Must happen while owner_ is still held, so that a direct drain cannot enter with the
        // pass half finished.
        if (!ok) recover_after_error(sample_count);
    }
    owner_.store(owner_none, std::memory_order_release);
    return ok;
}

void QvAudioMaster::serve_pending_work() {
    if (!work_pending_.exchange(false, std::memory_order_acq_rel)) return;
    if (automation_drain_flagged_.exchange(false, std::memory_order_acq_rel)) DrainAutomationQueue();
    if (ui_drain_flagged_.exchange(false, std::memory_order_acq_rel)) DrainUiQueue();
    if (application_work_flagged_.exchange(false, std::memory_order_acq_rel) && app_)
        app_->ApplyPendingValues();
}

void QvAudioMaster::run_slices(int sample_count) {
    // The sub-block grid runs on across host blocks. With a size of 128, a first block of 300 runs
    // slices of 128, 128 and 44, and the next block opens with the remaining 84. A block ending
    // exactly on a boundary leaves sub_block_start_ behind; the d == 0 case then moves it on.
    uint32_t boundary = sub_block_start_ + static_cast<uint32_t>(sub_block_size_);
    int remaining = sample_count;
    do {
        int d = static_cast<int>(boundary - now_);
        if (d == 0) {
            sub_block_start_ = boundary;
            boundary += static_cast<uint32_t>(sub_block_size_);
            d = sub_block_size_;
        }
        if (remaining < d) d = remaining;
        // Set before the pass because InsertModule compares clocks with it; now_ stays at the
        // slice start until the pass is over.
        slice_end_ = now_ + static_cast<uint32_t>(d);
        run_pass(d);
        now_ += static_cast<uint32_t>(d);
        remaining -= d;
    } while (remaining > 0);
}

void QvAudioMaster::run_pass(int d) {
    in_pass_ = true;
    cursor_ = run_head_;
    while (EventProcessor* p = cursor_) {
        // The cursor moves on before the module runs, and RemoveModule and
        // InsertModule keep it right while the module changes the list.
        cursor_ = p->next;
        running_ = p;
        // Kept by value so that InsertModule can still place modules against the running one after
        // that has unlinked itself or changed its number.
        running_sort_ = p->sort_number;
        p->run(d);
    }
    running_ = nullptr;
    in_pass_ = false;
}

void QvAudioMaster::recover_after_error(int sample_count) {
    running_ = cursor_ = nullptr;
    in_pass_ = false;
    // The block counts as run: engine time keeps pace with the host, the grid
    // stays whole, and every linked module stands at the block's end.
    now_ = host_block_start_ + static_cast<uint32_t>(sample_count);
    // Stops with now_ at most one sub-block past sub_block_start_, the state run_slices expects.
    // For size 128, start 256 and now_ 556 it moves to 384, then 512. At now_ 512 it stays at 384,
    // and the next block takes the d == 0 case.
    const uint32_t size = static_cast<uint32_t>(sub_block_size_);
    while (now_ - sub_block_start_ > size) sub_block_start_ += size;
    slice_end_ = now_;
    for (EventProcessor* p = run_head_; p; p = p->next) p->sync_clock(now_);
}

void QvAudioMaster::report_error(const char* what) noexcept {
    // Every error is counted but only the first is shown. The latch is set before the attempt, so
    // a failing message is not tried again, and the catch is needed because an exception leaving a
    // noexcept function ends the process.
    ++block_errors_;
    if (error_reported_) return;
    error_reported_ = true;
    try {
        ShowMessageBox(CString("Audio processing error: ") + what, 0);
    } catch (...) {
    }
}

// --- run list ----------------------------------------------------------------

void QvAudioMaster::InsertModule(EventProcessor* p) {
    if (!p || IsLinked(p)) return;
    EventProcessor* before = nullptr;
    EventProcessor* q = run_head_;
    // During a pass modules mostly wake downstream of the running one, and
    // everything up to it sorts at or above them.
    if (in_pass_ && running_ && IsLinked(running_) && running_->sort_number >= p->sort_number) {
        before = running_;
        q = running_->next;
    }
    // Keeps the list in descending sort order, with a new module placed behind those of equal
    // number.
    for (; q && q->sort_number >= p->sort_number; q = q->next) before = q;
    p->previous = before;
    p->next = before ? before->next : run_head_;
    if (p->next) p->next->previous = p;
    if (before)
        before->next = p;
    else
        run_head_ = p;

    // The running module itself is mid-run: its run() brings its clock to
    // the slice end, and the pass has moved past it.
    if (in_pass_ && p == running_) return;
    uint32_t time = now_;
    // Say the running module sorts at 20 and the slice ends at 128. A module at 30 has missed its
    // turn and gets clock 128; one at 10 with an older clock starts at now_ and runs in this pass.
    // If it landed just before the cursor, the cursor steps back to it, or it would be skipped.
    // That test also holds at the tail, where p->next and cursor_ are both null.
    if (in_pass_) {
        // Upstream of the running module, or already run in this slice: it
        // resumes at the slice end. Otherwise it runs in this pass.
        if (p->sort_number > running_sort_ || !time_before(p->clock, slice_end_))
            time = slice_end_;
        else if (p->next == cursor_)
            cursor_ = p;
    }
    p->sync_clock(time);
}

void QvAudioMaster::RemoveModule(EventProcessor* p) {
    if (!p || !IsLinked(p)) return;
    // Done before the links are cleared, or the pass would end early. A module that removes itself
    // while running needs no correction, as the cursor is already past it.
    if (p == cursor_) cursor_ = p->next;
    if (p->previous)
        p->previous->next = p->next;
    else
        run_head_ = p->next;
    if (p->next) p->next->previous = p->previous;
    p->previous = p->next = nullptr;
}

// --- handle map --------------------------------------------------------------

void QvAudioMaster::RegisterMsgTarget(dsp_msg_target* target, qv::msg_handle handle) {
    if (!target) return;
    target->set_handle(handle);
    if (handle == qv::no_handle) return;
    // The first target registered under a handle keeps it; a later one still has the handle set
    // but is not found through it. UnregisterMsgTarget therefore compares the target before
    // erasing, so the second cannot remove the first's entry.
    handles_.try_emplace(handle, target);
}

void QvAudioMaster::UnregisterMsgTarget(dsp_msg_target* target) {
    if (!target) return;
    auto it = handles_.find(target->get_handle());
    if (it != handles_.end() && it->second == target) handles_.erase(it);
}

dsp_msg_target* QvAudioMaster::FindMsgTarget(qv::msg_handle handle) const {
    auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : it->second;
}

// --- rings -------------------------------------------------------------------

void QvAudioMaster::drain(lock_free_fifo& ring) {
    my_msg_que_input_stream stream(ring);
    while (ring.has_unread()) {
        const qv::msg_handle handle = static_cast<qv::msg_handle>(stream.read_int());
        dsp_msg_target* target = FindMsgTarget(handle);
        // Messages carry no length: past an unknown receiver, or a receiver
        // that misread its payload, nothing can be framed any more.
        if (!target) {
            ring.discard_unread();
            // Counts discards, not messages: one step however many were still unread.
            discarded_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        const int32_t id = stream.read_int();
        try {
            target->on_message(id, stream);
        } catch (...) {
            ring.discard_unread();
            discarded_.fetch_add(1, std::memory_order_relaxed);
            throw;
        }
        if (stream.failed()) {
            ring.discard_unread();
            discarded_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
}

void QvAudioMaster::DrainUiQueue() {
    drain(ui_queue_);
}

void QvAudioMaster::DrainAutomationQueue() {
    drain(automation_queue_);
}

bool QvAudioMaster::WriteUiQueue(int count, const void* bytes) {
    if (!ui_queue_.write(count, bytes)) {
        // A message that did not fit is given up rather than sent, since the reader has no length
        // by which to skip a partial one.
        ui_queue_.abandon();
        return false;
    }
    return ui_queue_.send();
}

void QvAudioMaster::ScheduleUiQueueDrain() {
    // With audio live, or direct draining not allowed, the message waits for the next block, which
    // finds the flag in serve_pending_work.
    if (!(IsRunning() && IsAudioAlive()) && direct_drain_allowed_.load(std::memory_order_acquire)) {
        try_direct_drain();
        return;
    }
    ui_drain_flagged_.store(true, std::memory_order_release);
    work_pending_.store(true, std::memory_order_release);
}

void QvAudioMaster::DrainUiQueueNow() {
    audio_alive_.store(false, std::memory_order_release);
    try_direct_drain();
}

void QvAudioMaster::try_direct_drain() {
    int expected = owner_none;
    // Claims the same owner_ as RunBlock, so a drain and a block are never inside the modules
    // together.
    if (!owner_.compare_exchange_strong(expected, owner_direct_drain, std::memory_order_acquire)) {
        // A block is under way (or this thread is already draining, and its
        // loop picks the message up): the next block drains.
        ui_drain_flagged_.store(true, std::memory_order_release);
        work_pending_.store(true, std::memory_order_release);
        return;
    }
    // A receiver's error stays on this side, as it would inside a block.
    try {
        DrainUiQueue();
    } catch (const std::exception& e) {
        report_error(e.what());
    } catch (...) {
        report_error("unknown exception");
    }
    // Reached after an error too, as both handlers swallow it and report_error is noexcept. If
    // owner_ stayed taken, RunBlock would drop each later block.
    owner_.store(owner_none, std::memory_order_release);
}

// --- commands and messages ---------------------------------------------------

void QvAudioMaster::SendNoti(ug_base* module, int32_t command, int32_t argument) {
    if (!module) return;
    qv::msg_handle handle = module->get_handle();
    // The pointer in the payload names the module, so the engine's own handle can carry commands
    // for modules that have none. The module must still exist when the queue is drained.
    if (handle == qv::no_handle) handle = get_handle();
    my_msg_que_output_stream s(ui_queue_, handle, id_noti);
    s.write_int(static_cast<int32_t>(qv::tick_count_ms()));
    s.write_int(0);
    const intptr_t pointer = reinterpret_cast<intptr_t>(module);
    s.write(&pointer, sizeof pointer);
    s.write_int(command);
    s.write_int(argument);
    s.send();
}

void QvAudioMaster::OnNotiMessage(my_input_stream& stream) {
    // The reads must match the order and widths SendNoti writes; one check after the last read
    // covers them all.
    stream.read_int(); // the sender's millisecond clock
    stream.read_int(); // reserved
    intptr_t pointer = 0;
    stream.read(&pointer, sizeof pointer);
    const int32_t command = stream.read_int();
    const int32_t argument = stream.read_int();
    if (stream.failed()) return;
    ug_base* module = reinterpret_cast<ug_base*>(pointer);
    if (!module) return;
    // While running, the command becomes an event stamped now_. A block drains its queues before
    // its first slice, so that is the block's first sample.
    if (!IsRunning()) {
        module->on_command(command, argument);
        return;
    }
    module->add_event(module->new_event(now_, UET_UI_NOTIFY, command, argument), true);
}

void QvAudioMaster::on_message(int32_t id, my_input_stream& stream) {
    if (id == id_noti) OnNotiMessage(stream);
}

void QvAudioMaster::ShowMessageBox(const CString& text, unsigned flags) {
    lock_free_fifo* ring = GetDspToUiQueue();
    // Without an application the text is dropped, so report_error then only counts.
    if (!ring) return;
    my_msg_que_output_stream s(*ring, get_handle(), id_mbox);
    s.write_string(text);
    s.write_int(static_cast<int32_t>(flags));
    s.send();
}

lock_free_fifo* QvAudioMaster::GetDspToUiQueue() const {
    return app_ ? app_->GetDspToUiQueue() : nullptr;
}

// --- host --------------------------------------------------------------------

VstTimeInfo* QvAudioMaster::GetTimeInfo(int32_t flags) {
    const VstIntPtr answer =
        CallHost(audioMasterGetTime, 0, flags | kVstPpqPosValid | kVstBarsValid, nullptr, 0);
    if (!answer) return nullptr;
    // The adjustments below are made on the engine's own copy, not in the host's structure.
    std::memcpy(&time_info_, reinterpret_cast<const void*>(answer), sizeof time_info_);

    // Moves the host's block-start time to the start of the current sub-block. The result is
    // negative when that sub-block began in the previous block: start 256 and block start 300 give
    // -44. Both are made double first so the difference keeps its sign.
    const double delta = static_cast<double>(sub_block_start_) - static_cast<double>(host_block_start_);
    time_info_.samplePos += delta;

    const double tempo = time_info_.tempo;
    // Without a usable tempo and rate there is no clock rate to move the
    // musical positions by.
    if (!(std::isfinite(tempo) && tempo > 0 && std::isfinite(sample_rate_) && sample_rate_ > 0))
        return &time_info_;
    // There are 24 clocks to a quarter note, so tempo 120 at 48000 Hz gives 0.001 clocks per
    // sample. From ppqPos 1.0 a delta of 128 gives position 24.128, and samplesToNextClock becomes
    // about -128, the distance back to the clock just passed.
    const double clocks_per_sample = tempo * 24.0 / (sample_rate_ * 60.0);
    const double position = time_info_.ppqPos * 24.0 + delta * clocks_per_sample;
    if (flags & kVstPpqPosValid) {
        time_info_.ppqPos = position / 24.0;
        if (flags & kVstBarsValid) time_info_.barStartPos = std::floor(time_info_.ppqPos);
        const double to_next = (std::floor(position) - position) / clocks_per_sample;
        // Only a lower bound is needed, because floor(position) - position is never above zero.
        // The clamp matters at very low tempos, as converting an out-of-range double to an integer
        // is undefined.
        constexpr double lowest = std::numeric_limits<int32_t>::min();
        if (!std::isfinite(to_next))
            time_info_.samplesToNextClock = 0;
        else
            time_info_.samplesToNextClock = to_next > lowest ? static_cast<int32_t>(to_next) : INT32_MIN;
        time_info_.flags |= kVstPpqPosValid;
    }
    return &time_info_;
}

VstIntPtr QvAudioMaster::CallHost(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
    if (!app_) return 0;
    audioMasterCallback host = app_->GetHostCallback();
    if (!host) return 0;
    return host(app_->GetEffect(), opcode, index, value, ptr, opt);
}

bool QvAudioMaster::IsOfflineProcessing() {
    // RunBlock resets the level to -1, so the host is asked when a block first needs it and the
    // answer serves the rest of that block. Without a host CallHost gives 0, which counts as not
    // offline.
    if (process_level_ < 0)
        process_level_ = static_cast<int>(CallHost(audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0));
    return process_level_ == kVstProcessLevelOffline;
}

// --- files -------------------------------------------------------------------

file_worker& QvAudioMaster::GetFileWorker() {
    if (!file_worker_) file_worker_ = std::make_unique<file_worker>();
    return *file_worker_;
}

CString QvAudioMaster::MakeFullPath(const CString& name, const CString& kind) const {
    return app_ ? app_->MakeFullPath(name, kind) : CString();
}

bool QvAudioMaster::OpenFile(CFile& file, const CString& name, const CString& kind, unsigned open_mode,
                             CString* failure) {
    auto fail = [&](const CString& path, const CString& reason) {
        // Written only on failure; a caller's string is left untouched when the file opens.
        if (failure)
            *failure =
                (path.IsEmpty() ? CString("\"") + name + "\"" : qv::native_path(path)) + " (" + reason + ")";
        return false;
    };
    const bool create = (open_mode & CFile::modeCreate) != 0;
    CString path;
    if (create) {
        // A file the patch makes: a plain file of the kind's folder, never
        // through a link planted there.
        const CString plain = confine_output_name(name, kind);
        if (plain.IsEmpty()) return fail(MakeFullPath(name, kind), "not a file name a patch may write");
        path = MakeFullPath(plain, kind);
        open_mode |= CFile::modeNoFollow;
    } else {
        path = MakeFullPath(name, kind);
    }
    if (path.IsEmpty()) return fail(path, "no folder for files");
    CFileException error(CFileException::none, CString());
    if (file.Open(path, open_mode, &error)) return true;
    // For a file being created, "not found" points to a missing folder, so the kind's folder is
    // made and the open tried once more. Opening an existing file never creates folders.
    if (create && error.m_cause == CFileException::fileNotFound && app_ && app_->MakeKindFolder(kind) &&
        file.Open(path, open_mode, &error))
        return true;
    return fail(path,
                error.m_lOsError ? CString(std::strerror(error.m_lOsError)) : CString("cannot be opened"));
}
