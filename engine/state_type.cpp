/*
 * Maps each stream state to its enumerator's name, other values to an error text.
 */
#include "engine/state_type.h"

CString GetStatString(int state) {
    switch (state) {
    case ST_STOP:
        return "ST_STOP";
    case ST_STATIC:
        return "ST_STATIC";
    case ST_RUN:
        return "ST_RUN";
    default:
        return "GetStatString ERROR";
    }
}
