#pragma once
// What the keyboard tests play and read back: a plug-in played in pieces
// as a host's transport runs (the first piece resumes it, each goes on
// from the last, so that what the editor does between pieces is heard),
// and the notes the effect sent the host, in order.

#include "tools/qvhost/host_context.h"
#include "tools/qvhost/plugin_instance.h"

#include <cstdint>
#include <string>
#include <vector>

class piecewise_player {
public:
    explicit piecewise_player(qvhost::plugin_instance& plugin) : plugin_(plugin) {}
    // Suspends the effect the pieces left running.
    ~piecewise_player();
    piecewise_player(const piecewise_player&) = delete;
    piecewise_player& operator=(const piecewise_player&) = delete;

    // The left channel's peak of the piece.
    float play(double seconds);

private:
    qvhost::plugin_instance& plugin_;
    int64_t frame_ = 0;
    bool playing_ = false;
};

// "on N" and "off N" for each note-on (velocity above 0) and note-off the
// effect sent, in the order sent.
std::vector<std::string> sent_notes(const qvhost::host_context& host);
