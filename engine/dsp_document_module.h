#pragma once
// What a DSP module reads of the document module it is built from. The
// document's module class implements it; engine tests use a double, so the
// engine needs no document model.
//
// Build thread (the UI thread) for everything but the refresh mark, which
// the audio thread sets and the UI thread clears: implementations keep that
// mark in an atomic.

#include "framework/CString.h"
#include "framework/handle_registry.h"

#include <cstdint>

class Module_Info;
class QvAudioMaster;
class display_array;
class dsp_control_slots;
class env_segment_list;
class soundfont_bank_slot;
class pattern_source;

// One document plug, as the DSP build needs it. flags carries the pin flag
// bits of the plug (IO_UI_FEATURE, IO_PATCH_STORE, IO_AUTODUPLICATE,
// IO_VARIABLE...).
struct document_plug_info {
    int32_t flags = 0;
    int32_t direction = 0;
    int32_t datatype = 0;
    int pin_index = 0;           // position of its pin in the module type's pin list
    bool unused_spare = false;   // a spare copy with no wire (no DSP plug)
    bool uses_own_value = false; // its value text goes to the DSP plug
    CString value_text;
    // The plug's enum list; a plug that takes its list from its wire holds
    // its partner's. Read by modules that convert to list entries.
    CString enum_list;
};

class dsp_document_module {
public:
    virtual ~dsp_document_module() = default;

    // The handle the UI side took from the handle registry; the DSP object
    // registers under it in the engine's handle map.
    virtual qv::msg_handle GetHandle() const = 0;
    // The engine being built.
    virtual QvAudioMaster* GetEngine() const = 0;
    virtual Module_Info* GetModuleType() const = 0;
    // Shown in a module's message boxes; may be empty.
    virtual CString GetTitle() const = 0;

    virtual int GetPlugCount() const = 0;
    virtual document_plug_info GetPlugInfo(int index) const = 0;

    // Audio thread: sets the refresh-pending mark and answers true when it
    // was clear (the caller then sends "refr"). The UI thread clears it when
    // it has refreshed.
    virtual bool ClaimRefresh() = 0;
    // Audio thread: the "refr" it claimed for could not be sent; clears the
    // mark so the next request tries again.
    virtual void ReleaseRefresh() = 0;
    virtual bool IsRefreshPending() const = 0;

    // A panel control's stored values (see dsp_control_slots.h); none for
    // every other module.
    virtual dsp_control_slots* GetControlSlots() { return nullptr; }
    // The envelope editor's segment arrays (see env_segment_list.h); none
    // for every other module.
    virtual env_segment_list* GetEnvelopeSegments() { return nullptr; }
    // A SoundFont module's bank and choices (see
    // modules/soundfont/soundfont_bank_slot.h); none for every other module.
    virtual soundfont_bank_slot* GetSoundFontBank() { return nullptr; }
    // A pattern sequencer's pattern copies (see pattern_snapshot.h); none
    // for every other module.
    virtual pattern_source* GetPatternSource() { return nullptr; }
    // The arrays the document shows and its engine half fills (see
    // display_array.h), by the module's own numbering; none past them and
    // for every other module. Set before the engine opens.
    virtual display_array* GetDisplayArray(int index) { (void)index; return nullptr; }
};
