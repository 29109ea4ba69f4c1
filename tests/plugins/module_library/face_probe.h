/* What the gain module's face (gain_module_face.cpp) keeps of its host's calls,
 * for the tests: each GUI instance's record holds one, in its second word.
 * Shared by the library and the test program. */
#ifndef QVM_FACE_PROBE_H
#define QVM_FACE_PROBE_H

#include "hosting/qv_module_abi.h"

#include <stdint.h>

#define QVM_PROBE_CALLS 64

typedef struct qvm_probe_call {
    int32_t opcode;
    intptr_t index;
    intptr_t value;
    float opt;
    int32_t face[3]; /* the face record of opcodes 3, 4, 5, 8 and 9 */
} qvm_probe_call;

typedef struct qvm_face_probe {
    /* The calls, the latest QVM_PROBE_CALLS; count keeps counting. */
    qvm_probe_call calls[QVM_PROBE_CALLS];
    int32_t count;
    /* Paints: their number and the last dirty rectangle. */
    int32_t paints;
    int32_t dirty[4];
    /* Set by a test: the colour the face fills its whole buffer with,
     * instead of its frame and number. */
    uint32_t fill;
    /* The last message from the engine object. */
    int32_t messages;
    intptr_t message_value;
    int32_t message_bytes;
    uint8_t message[16];
    /* The gain the engine object sent, shown in the face ("-" before). */
    float gain;
    int32_t has_gain;
    /* The host callback and host object, for tests that call back as the
     * instance does. */
    qvm_dispatcher host;
    void* host_object;
} qvm_face_probe;

/* What the library's next GUI instances do, set by a test through the
 * exported gain_module_face_settings. */
typedef struct qvm_face_settings {
    int32_t no_size; /* never ask for a face size (host opcode 3) */
} qvm_face_settings;
typedef qvm_face_settings* (*qvm_face_settings_fn)(void);

#endif /* QVM_FACE_PROBE_H */
