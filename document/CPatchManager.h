#pragma once
// For the effect (host calls), in short:
//   - state chunk: CContainer::GetChunk / SetChunk on the top container
//     (they run the stream below); without a CContainer, patch_chunk
//     (document/patch_chunk.h): Get(manager, container, isPreset, &data)
//     answers the byte length and keeps the block until the next Get;
//     patch_chunk::Set(manager, container, data, size, isPreset) never
//     throws and changes nothing on a damaged chunk.
//   - programs: GetCurrentProgram; on the UI thread the container's
//     SetCurrentPatch (it calls SetCurrentProgram); from any other thread
//     the engine's DSP-side manager takes "patc" inside a block, plays the
//     program there and answers "pat2", which the UI pump follows.
//     Names: GetProgramName(program) / SetProgramName(name, program), -1 =
//     current; program_count is 128.
//   - host parameters: CollectHostParameters() in key order; each
//     PatchParameter_base answers GetNormalised / SetNormalised (current
//     program), GetValueText, GetName, IsHostQuiet.
// The programs of one container: which of the 128 programs is current, the
// names programs were given, and the per-program parameters (keyed by a
// persistent 16-bit number unique within the manager, stored in documents
// and chunks, and drawn from the document itself when a document stores
// none; every walk goes in ascending key order). It selects programs, names them, writes and reads
// the patch-memory stream (state chunks, bank and program files), lists the
// host-visible parameters and, at every engine build, makes the DSP-side
// manager and sends an "init" per parameter.
//
// A program change from a foreign thread reaches the DSP-side manager
// registered under this manager's handle as "patc"; it plays the program
// with the values its twins keep for every program and answers "pat2";
// on_message then selects the program on the UI thread through the
// container, without sending the values again (the engine has them). A
// program this side selects itself goes to the engine as "pcur" before the
// values; "pat2" carries the count of those the engine had heard, so one
// that such a selection overtook is dropped.
//
// Program numbers from documents, chunks, hosts and messages are kept to
// 0..127. UI thread only.

#include "document/chunk_blocks.h"
#include "engine/helpers.h"
#include "engine/ui_msg_target.h"
#include "framework/CObject.h"
#include "framework/CString.h"

#include <cstdint>
#include <map>
#include <vector>

class CArchive;
class CPlug2;
class PatchParameter_base;
class QvAudioMaster;
class generic_parameter;
class patch_program_container;
class ug_container;

class CPatchManager : public CObject, public ui_msg_target {
    QV_DECLARE_SERIAL(CPatchManager)

public:
    static constexpr int program_count = 128;
    // How many keys NewKey draws before it takes the lowest free one.
    static constexpr int key_draws = 64;

    explicit CPatchManager(patch_program_container* container = nullptr);
    // Deletes every parameter, in key order.
    ~CPatchManager() override;

    int GetCurrentProgram() const { return current_; }
    // Kept to 0..127. Nothing happens for the current program; otherwise
    // every parameter, in key order, takes the new program's value.
    void SetCurrentProgram(int program);
    // The stored name, else "Patch %3d" of program + 1. -1: the current
    // program.
    CString GetProgramName(int program = -1) const;
    // -1: the current program; programs outside 0..127 are ignored.
    void SetProgramName(const CString& name, int program = -1);
    bool HasProgramName(int program) const { return names_.count(program) != 0; }
    // Every parameter copies the current program's value into first..last.
    void CopyCurrentProgram(int first, int last);

    // A key no parameter holds: up to key_draws draws of the 15-bit
    // generator started at seed, then the lowest free key; -1 when all
    // 65536 are taken. The same seed among the same keys gives the same key.
    int32_t NewKey(uint32_t seed) const;
    // The seed of a parameter's key, from its place in the document: the
    // module that owns its plug (type and title, and those of the containers
    // around it), the plug's position and name; without a plug, its name.
    // So a patch gives its parameters the same keys in every instance and
    // every run, and state chunks of one instance restore another.
    static uint32_t KeySeed(const PatchParameter_base& p);
    // Takes ownership. The parameter keeps a free key that is not negative,
    // else gets NewKey(KeySeed(p)). When no key is free the parameter is
    // deleted and the answer is false.
    bool AddParameter(PatchParameter_base* p);
    // Deletes the first parameter (key order) bound to the plug.
    void RemoveParameter(const CPlug2* plug);
    PatchParameter_base* FindByKey(int32_t key) const;
    // The parameter each key of a chunk from an older build was drawn for
    // (older_build_keys.h); empty for any other keys.
    std::map<int32_t, PatchParameter_base*> OlderBuildKeys(const std::vector<int32_t>& stored) const;
    PatchParameter_base* FindByPlug(const CPlug2* plug) const;
    // The plug's parameter, made on first use for enum, text, bool, float
    // and int plugs (none for other data types), and bound to the plug's
    // feature variable.
    PatchParameter_base* GetPatchParameter(CPlug2* plug);
    // Every other parameter waiting for MIDI learn stops waiting (its
    // controller id becomes -1, which it tells its twin).
    void EndLearnsBut(const PatchParameter_base* learning);
    // The parameters that are not private, in key order: the effect makes
    // one host-visible parameter for each.
    std::vector<PatchParameter_base*> CollectHostParameters() const;
    const std::map<int32_t, PatchParameter_base*>& GetParameters() const { return params_; }
    int GetParameterCount() const { return static_cast<int>(params_.size()); }

    // Engine build: the DSP-side manager for the container's DSP object (it
    // takes ownership) and one "init" per parameter through the engine's
    // UI-to-DSP queue.
    void InitDsp(ug_container* dsp_container);
    // A program change asked for on a thread that is not the UI thread (the
    // host's setProgram from the audio thread): "patc" with the program
    // (kept to 0..127) to the manager's handle through the engine's
    // automation queue. False when the queue is full (the change is
    // dropped whole). Any thread; does not allocate.
    static bool PostProgramChange(QvAudioMaster& engine, qv::msg_handle manager_handle, int program);
    // "pat2": selects the program through the container, unless this side
    // selected one since. Other ids are ignored.
    void on_message(int32_t id, my_input_stream& s) override;
    // True while a program the engine selected is followed: the parameters
    // do not send their values to the engine then.
    bool IsFollowingEngine() const { return following_engine_ != 0; }

    // The document record (loading only; the manager is never stored). A
    // parameter type id that no UI-side class has ends the read with the
    // archive's exception.
    void Serialize(CArchive& ar) override;

    // The patch-memory stream (patch_memory.cpp). The writer always writes
    // tag 852172, for all 128 programs or for the current program alone.
    void WritePatchMemory(patch_program_container* container, CArchive& ar, bool current_program_only);
    // Reads any accepted tag. The whole stream is read and checked before
    // anything changes: a damaged or cut stream changes nothing, is reported
    // in a message box and answers false. An unknown tag changes nothing
    // and answers true. Bytes after the stream are not read. With apply
    // false it stops after the checks.
    bool ReadPatchMemory(patch_program_container* container, CArchive& ar, bool current_program_only,
                         bool apply = true);
    // Whether ReadPatchMemory would take the stream; changes nothing (a
    // refusal is reported as the read reports it).
    bool CheckPatchMemory(patch_program_container* container, CArchive& ar, bool current_program_only);

    // The tag WritePatchMemory writes.
    static constexpr int32_t stream_tag = 852172;
    // The tag of the block of MIDI ids: int32 count, then count x (int32
    // key, int32 id).
    static constexpr int32_t controller_block_tag = fourcc("mids");
    // After a bank chunk's stream (chunk_blocks.h): the MIDI id of every
    // parameter whose id is not the one its document gave it (learned,
    // changed or cleared; a learn still waiting counts as none), by key.
    // Nothing when there is none.
    void WriteChunkBlocks(CArchive& ar) const;
    // After a stream of stream_tag that ReadPatchMemory took: the ids of the
    // block go to the parameters of their keys, over the document's.
    // Unknown blocks and keys, and ids that name no controller, change
    // nothing.
    void ReadChunkBlocks(CArchive& ar);
    void ReadChunkBlocks(const std::vector<chunk_block>& blocks);

    patch_program_container* GetContainer() const { return container_; }
    void SetContainer(patch_program_container* c) { container_ = c; }
    // The engine the parameters send to; none without container or engine.
    QvAudioMaster* GetDspEngine() const;

    // Keeps a program number to 0..127.
    static int ClampProgram(int program);
    static CString DefaultProgramName(int program);

private:
    void SendCurrentProgram(QvAudioMaster& engine);

    int32_t current_ = 0;
    int32_t selections_ = 0; // programs selected on this side and told to the engine
    uint8_t following_engine_ = 0;
    std::map<int32_t, CString> names_;
    std::map<int32_t, PatchParameter_base*> params_; // owned
    std::vector<PatchParameter_base*> drawn_;        // those whose key was drawn, in the order added
    patch_program_container* container_ = nullptr;   // not owned
};
