#pragma once
// What a nested plug-in's wrapper asks of its owner, the hosted plug-in's
// document module: the wrapper answers the plug-in's host calls through
// these and decides nothing about the patch itself.
//
// Threads: the wrapper calls these on its UI thread (the thread that loaded
// the plug-in), except ProcessEvents, SetTime and GetTime, which it calls
// only on the audio thread inside the plug-in's process call; GetSampleRate
// and GetBlockSize come from either. Host calls made on other threads are
// answered without the owner (VST_Wrapper::HostCallback). The owner must
// not delete the wrapper from inside one of these.

#include "framework/CString.h"
#include "framework/vst2/vst2_abi.h"

class VST_HostApp {
public:
    // Idle calls of the owner (VST_Wrapper::Idle) start and stop.
    virtual void RequestIdle() = 0;
    virtual void CancelIdle() = 0;
    // MIDI the plug-in sends out of its process call.
    virtual void ProcessEvents(VstEvents* events) = 0;
    // Forwarded to the real host; its answer.
    virtual int SetTime(VstTimeInfo* info) = 0;
    // The engine's time information for that filter; none without one.
    virtual VstTimeInfo* GetTime(int filter) = 0;
    virtual int GetSampleRate() = 0;
    virtual int GetBlockSize() = 0;
    // The application's file dialog (mode 1 open) for files of the kind,
    // from the path, run to its answer: 1 with path the chosen file's full
    // path, else 0.
    virtual int OpenFileSelector(int mode, CString& kind, CString& path) = 0;
    // The plug-in's parameter moved (value: its new value).
    virtual void Automate(int index, float value) = 0;
    // Whether plug-in libraries load from a temporary copy.
    virtual bool GetHostFlag() = 0;
    // The plug-in's programs or names changed.
    virtual void UpdateDisplay() = 0;

protected:
    ~VST_HostApp() = default;
};
