#pragma once
// Stream state of a plug's value.

#include "framework/CString.h"

#include <cstdint>

enum state_type : int32_t {
    ST_STOP = 0,   // the value does not change
    ST_STATIC = 1, // changed once at the given time, constant afterwards (one-off)
    ST_RUN = 2,    // changes from sample to sample
};

// "ST_STOP", "ST_STATIC", "ST_RUN"; "GetStatString ERROR" for anything else.
CString GetStatString(int state);
