/* The interface between the plug-in and an external module library ("qvm",
 * "qvp"): the exports a library offers, the records both sides exchange and
 * the shape of every dispatcher. Plain C, shared by the host and by module
 * libraries.
 *
 * Every word of these records is one pointer-sized slot (intptr_t or a
 * pointer): a slot n lies at n * sizeof(void*), so a 32-bit build keeps the
 * libraries' old offsets and a 64-bit build doubles them. Arrays that hold
 * no pointers (sizes, points, fonts, rectangles handed through a dispatcher's
 * ptr) stay int32. Texts are UTF-8, except where an opcode says UTF-16. */
#ifndef QV_MODULE_ABI_H
#define QV_MODULE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* (instance or record, opcode, index, value, ptr, opt): the module's
 * dispatcher and the host's callback alike. */
typedef intptr_t (*qvm_dispatcher)(void* instance, int32_t opcode, intptr_t index, intptr_t value, void* ptr,
                                   float opt);
/* A makeModule instance's process function: (context, offset in the sample
 * blocks, sample count). */
typedef void (*qvm_process)(void* context, int32_t offset, int32_t count);
/* An older instance's process function: (its record, offset, count). */
typedef void (*qvm_main_process)(void* record, int32_t offset, int32_t count);

/* getModuleProperties fills it; the host zeroes it before the call. */
typedef struct qvm_properties {
    const char* name;     /* display name */
    const char* id;       /* unique id: the registry key */
    const char* text;     /* the type's second text */
    intptr_t dsp_flags;   /* given to every engine object of the module */
    intptr_t type_flags;  /* when non-zero: the module-type flags (masked by the host) */
    intptr_t kept_value;  /* kept by the type; 0: the engine instance is asked (opcode 11) */
} qvm_properties;

/* Handed to the module with each event. */
typedef struct qvm_event {
    intptr_t time; /* absolute sample time */
    intptr_t kind;
    intptr_t parm1;
    intptr_t parm2;   /* MIDI events: the MIDI input's number */
    intptr_t pointer; /* stream-state events: the receiving plug's index */
    intptr_t unused;
} qvm_event;

/* A makeModule instance's event function: (context, event record). */
typedef void (*qvm_event_function)(void* context, struct qvm_event* event);

/* makeModule, mode 1: an engine instance. */
typedef struct qvm_engine_instance {
    intptr_t library_0;
    intptr_t library_1;
    void* host_object; /* what makeModule was given; the host callback finds it here */
    void* context;     /* first argument of process and event */
    intptr_t library_4;
    qvm_dispatcher dispatcher;
    qvm_process process;
    qvm_event_function event;
} qvm_engine_instance;

/* main: an engine instance of the older form. */
typedef struct qvm_main_instance {
    intptr_t library_0;
    qvm_dispatcher dispatcher;
    intptr_t library_2;
    intptr_t library_3;
    intptr_t library_4;
    intptr_t library_5;
    void* host_object; /* the host writes it right after main returns */
    intptr_t library_7;
    intptr_t library_8;
    intptr_t library_9;
    intptr_t library_10;
    qvm_main_process process;
} qvm_main_instance;

/* makeModule, mode 2: a GUI instance, accepted only with the mark. */
#define QVM_GUI_MARK ((intptr_t)0x5156504D) /* 'QVPM', first character highest */
typedef struct qvm_gui_instance {
    intptr_t mark;
    intptr_t library_1;
    qvm_dispatcher dispatcher;
    void* host_object;
} qvm_gui_instance;

/* Filled by the module for opcode 6; zeroed by the host before each call. */
typedef struct qvm_pin {
    void* variable; /* audio pins: the address of the module's float pointer */
    intptr_t direction;
    intptr_t datatype;
    const char* name;
    const char* default_text;
    const char* range_text;
    intptr_t flags;
    intptr_t unused;
} qvm_pin;


/* The block of the host opcodes that forward a call to the outer host
 * (engine opcode 15, GUI opcode 21): opcode, index, value, ptr, opt. */
typedef struct qvm_host_call {
    intptr_t opcode;
    intptr_t index;
    intptr_t value;
    void* ptr;
    float opt;
} qvm_host_call;

/* Engine opcode 19: a new event for the module's own queue. */
typedef struct qvm_event_request {
    intptr_t time;
    intptr_t kind;
    intptr_t parm1;
    void* pointer;
    intptr_t parm2;
} qvm_event_request;

/* GUI instance opcode 2 (paint; index 0, ptr the record): the face's
 * picture in a buffer the host owns, face-sized, pre-filled with what lies
 * under the face. Only the dirty rectangle (face coordinates, right and
 * bottom excluded) needs painting; after the call the host copies the
 * buffer onto the panel through its clip, so a face never writes beside
 * itself. The record lives for the call only. */
typedef struct qvm_paint {
    uint32_t* pixels; /* 0x00RRGGBB, top row first */
    intptr_t stride;  /* pixels from one row to the next */
    intptr_t width;
    intptr_t height;
    intptr_t dirty_left;
    intptr_t dirty_top;
    intptr_t dirty_right;
    intptr_t dirty_bottom;
} qvm_paint;

/* Host opcode 32 (GUI): text drawn into the buffer of the paint under way,
 * with a font handle of opcode 10; answers the text's width in pixels (0
 * for a record of no paint under way, or an unknown font). */
enum { QVM_GUI_HOST_DRAW_TEXT = 32 };
enum { QVM_TEXT_LEFT = 0, QVM_TEXT_CENTRE = 1, QVM_TEXT_RIGHT = 2 };
typedef struct qvm_text {
    qvm_paint* paint;
    intptr_t font;
    intptr_t x;       /* the alignment point, face coordinates */
    intptr_t y;       /* the text's top */
    const char* text; /* UTF-8 */
    intptr_t colour;  /* as opcode 10 gives it: red in the lowest byte */
    intptr_t align;   /* QVM_TEXT_LEFT, QVM_TEXT_CENTRE or QVM_TEXT_RIGHT */
} qvm_text;

/* The version of this interface. A library built against it exports
 * qvm_abi_version, answering it. Windows builds load no library without:
 * the libraries of old were built for forms this interface replaced (a
 * string object for opcode 2, painting through a device context). */
#define QVM_ABI_VERSION 1
#if defined(_WIN32)
#define QVM_ABI_VERSION_REQUIRED 1
#else
#define QVM_ABI_VERSION_REQUIRED 0
#endif

/* The exports. */
typedef int32_t (*qvm_abi_version_function)(void);
typedef int32_t (*qvm_get_module_properties)(int32_t index, qvm_properties* properties);
typedef void* (*qvm_make_module)(int32_t index, int32_t mode, qvm_dispatcher host, void* host_object);
typedef qvm_main_instance* (*qvm_main)(qvm_dispatcher host);

enum { QVM_MODE_ENGINE = 1, QVM_MODE_GUI = 2 };

/* Opcodes the host sends to an engine instance's dispatcher. */
enum {
    QVM_OPEN = 0,            /* value 1, after the two below */
    QVM_CLOSE = 1,
    QVM_SET_SAMPLE_RATE = 2, /* opt */
    QVM_SET_BLOCK_SIZE = 3,  /* value: the engine's sub-block size */
    QVM_GET_UNIQUE_ID = 4,   /* ptr: 100-byte buffer (older modules) */
    QVM_GET_NAME = 5,        /* ptr: 100-byte buffer (older modules) */
    QVM_GET_PIN = 6,         /* index, ptr: qvm_pin; 0 ends the list */
    QVM_EVENT = 7,           /* ptr: qvm_event (older instances) */
    QVM_RESUMED = 8,         /* index 0 reactivated, 1 woken */
    QVM_GET_PROPERTIES = 9,  /* ptr: qvm_properties */
    QVM_IS_IDLE = 10,        /* 1: idle */
    QVM_GET_KEPT_VALUE = 11,
    QVM_SDK_MESSAGE = 12     /* index n, value, ptr: n bytes from the document object */
};

/* The host callback of engine instances. */
enum {
    QVM_HOST_SET_STATE = 0,          /* index output plug, value state 0..2, ptr sample time */
    QVM_HOST_HAS_ACTIVE_SOURCE = 1,  /* index input plug */
    QVM_HOST_SET_TEXT = 2,           /* index text plug, value const char* */
    QVM_HOST_CLOCK = 3,
    QVM_HOST_SEND_MIDI = 4,          /* index MIDI output plug, value word, ptr sample time */
    QVM_HOST_AUDIO_INPUTS = 5,
    QVM_HOST_AUDIO_OUTPUTS = 6,
    QVM_HOST_SAMPLES = 7,            /* index audio plug: its sample buffer */
    QVM_HOST_SUB_BLOCK_START = 8,
    QVM_HOST_TIME_INFO = 9,          /* value filter flags; inside process only */
    QVM_HOST_SLEEP = 10,
    QVM_HOST_VENDOR = 11,            /* ptr: 50-byte buffer */
    QVM_HOST_ORIGINAL = 12,          /* ptr: void*, the voice-0 instance */
    QVM_HOST_NEXT_CLONE = 13,        /* ptr: void*, the next voice's instance or null */
    QVM_HOST_PLUG_COUNT = 14,
    QVM_HOST_CALL_HOST = 15,         /* ptr: qvm_host_call; inside process only */
    QVM_HOST_FULL_PATH = 16,         /* index text plug, value buffer size, ptr buffer */
    QVM_HOST_SDK_MESSAGE = 17,       /* index n (up to 4096), value, ptr n bytes */
    QVM_HOST_HANDLE = 18,
    QVM_HOST_ADD_EVENT = 19,         /* ptr: qvm_event_request */
    /* index float**, value entry count, ptr name, opt sample rate: tables
     * are shared by name, rate and count; answers 0 when this call made
     * the table (fill it now), 1 when it existed (or none could be had:
     * the pointer is then null) */
    QVM_HOST_SHARED_TABLE = 20,
    QVM_HOST_SET_TEXT_STATIC = 21,   /* index text plug, ptr text */
    QVM_HOST_REREAD_PROCESS = 22,
    QVM_HOST_FULL_PATH_UTF16 = 23,   /* index name, value buffer units, ptr buffer */
    QVM_HOST_VERSION = 24
};

#ifdef __cplusplus
} /* extern "C" */
#endif

#define QVM_SLOT_(type, field, slot) (offsetof(type, field) == (slot) * sizeof(void*))
#if defined(__cplusplus)
#define QVM_ASSERT_(cond, text) static_assert(cond, text)
#else
#define QVM_ASSERT_(cond, text) _Static_assert(cond, text)
#endif

QVM_ASSERT_(sizeof(intptr_t) == sizeof(void*) && sizeof(qvm_dispatcher) == sizeof(void*), "one slot, one pointer");

QVM_ASSERT_(QVM_SLOT_(qvm_properties, name, 0) && QVM_SLOT_(qvm_properties, id, 1) &&
                QVM_SLOT_(qvm_properties, text, 2) && QVM_SLOT_(qvm_properties, dsp_flags, 3) &&
                QVM_SLOT_(qvm_properties, type_flags, 4) && QVM_SLOT_(qvm_properties, kept_value, 5),
            "properties slots");
QVM_ASSERT_(sizeof(qvm_properties) == 6 * sizeof(void*), "properties size");

QVM_ASSERT_(QVM_SLOT_(qvm_engine_instance, host_object, 2) && QVM_SLOT_(qvm_engine_instance, context, 3) &&
                QVM_SLOT_(qvm_engine_instance, dispatcher, 5) && QVM_SLOT_(qvm_engine_instance, process, 6) &&
                QVM_SLOT_(qvm_engine_instance, event, 7),
            "engine instance slots");
QVM_ASSERT_(sizeof(qvm_engine_instance) == 8 * sizeof(void*), "engine instance size");

QVM_ASSERT_(QVM_SLOT_(qvm_main_instance, dispatcher, 1) && QVM_SLOT_(qvm_main_instance, host_object, 6) &&
                QVM_SLOT_(qvm_main_instance, process, 11),
            "older instance slots");
QVM_ASSERT_(sizeof(qvm_main_instance) == 12 * sizeof(void*), "older instance size");

QVM_ASSERT_(QVM_SLOT_(qvm_gui_instance, mark, 0) && QVM_SLOT_(qvm_gui_instance, dispatcher, 2) &&
                QVM_SLOT_(qvm_gui_instance, host_object, 3),
            "GUI instance slots");
QVM_ASSERT_(sizeof(qvm_gui_instance) == 4 * sizeof(void*), "GUI instance size");

QVM_ASSERT_(QVM_SLOT_(qvm_pin, variable, 0) && QVM_SLOT_(qvm_pin, direction, 1) &&
                QVM_SLOT_(qvm_pin, datatype, 2) && QVM_SLOT_(qvm_pin, name, 3) &&
                QVM_SLOT_(qvm_pin, default_text, 4) && QVM_SLOT_(qvm_pin, range_text, 5) &&
                QVM_SLOT_(qvm_pin, flags, 6) && QVM_SLOT_(qvm_pin, unused, 7),
            "pin slots");
QVM_ASSERT_(sizeof(qvm_pin) == 8 * sizeof(void*), "pin size");

QVM_ASSERT_(QVM_SLOT_(qvm_event, time, 0) && QVM_SLOT_(qvm_event, kind, 1) && QVM_SLOT_(qvm_event, parm1, 2) &&
                QVM_SLOT_(qvm_event, parm2, 3) && QVM_SLOT_(qvm_event, pointer, 4) &&
                QVM_SLOT_(qvm_event, unused, 5),
            "event slots");
QVM_ASSERT_(sizeof(qvm_event) == 6 * sizeof(void*), "event size");

QVM_ASSERT_(QVM_SLOT_(qvm_host_call, opcode, 0) && QVM_SLOT_(qvm_host_call, index, 1) &&
                QVM_SLOT_(qvm_host_call, value, 2) && QVM_SLOT_(qvm_host_call, ptr, 3) &&
                QVM_SLOT_(qvm_host_call, opt, 4),
            "host call slots");
QVM_ASSERT_(sizeof(qvm_host_call) == 5 * sizeof(void*), "host call size");

QVM_ASSERT_(QVM_SLOT_(qvm_event_request, time, 0) && QVM_SLOT_(qvm_event_request, kind, 1) &&
                QVM_SLOT_(qvm_event_request, parm1, 2) && QVM_SLOT_(qvm_event_request, pointer, 3) &&
                QVM_SLOT_(qvm_event_request, parm2, 4),
            "event request slots");
QVM_ASSERT_(sizeof(qvm_event_request) == 5 * sizeof(void*), "event request size");

QVM_ASSERT_(QVM_SLOT_(qvm_paint, pixels, 0) && QVM_SLOT_(qvm_paint, stride, 1) &&
                QVM_SLOT_(qvm_paint, width, 2) && QVM_SLOT_(qvm_paint, height, 3) &&
                QVM_SLOT_(qvm_paint, dirty_left, 4) && QVM_SLOT_(qvm_paint, dirty_top, 5) &&
                QVM_SLOT_(qvm_paint, dirty_right, 6) && QVM_SLOT_(qvm_paint, dirty_bottom, 7),
            "paint slots");
QVM_ASSERT_(sizeof(qvm_paint) == 8 * sizeof(void*), "paint size");

QVM_ASSERT_(QVM_SLOT_(qvm_text, paint, 0) && QVM_SLOT_(qvm_text, font, 1) && QVM_SLOT_(qvm_text, x, 2) &&
                QVM_SLOT_(qvm_text, y, 3) && QVM_SLOT_(qvm_text, text, 4) && QVM_SLOT_(qvm_text, colour, 5) &&
                QVM_SLOT_(qvm_text, align, 6),
            "text slots");
QVM_ASSERT_(sizeof(qvm_text) == 7 * sizeof(void*), "text size");

#if UINTPTR_MAX == 0xFFFFFFFFu
/* The 32-bit layout the libraries of old were built for. */
QVM_ASSERT_(offsetof(qvm_properties, dsp_flags) == 12 && offsetof(qvm_properties, type_flags) == 16 &&
                offsetof(qvm_properties, kept_value) == 20 && sizeof(qvm_properties) == 24,
            "32-bit properties");
QVM_ASSERT_(offsetof(qvm_engine_instance, host_object) == 8 && offsetof(qvm_engine_instance, context) == 12 &&
                offsetof(qvm_engine_instance, dispatcher) == 20 && offsetof(qvm_engine_instance, process) == 24 &&
                offsetof(qvm_engine_instance, event) == 28,
            "32-bit engine instance");
QVM_ASSERT_(offsetof(qvm_main_instance, dispatcher) == 4 && offsetof(qvm_main_instance, host_object) == 24 &&
                offsetof(qvm_main_instance, process) == 44,
            "32-bit older instance");
QVM_ASSERT_(offsetof(qvm_gui_instance, mark) == 0 && offsetof(qvm_gui_instance, dispatcher) == 8 &&
                offsetof(qvm_gui_instance, host_object) == 12,
            "32-bit GUI instance");
QVM_ASSERT_(offsetof(qvm_pin, direction) == 4 && offsetof(qvm_pin, datatype) == 8 && offsetof(qvm_pin, name) == 12 &&
                offsetof(qvm_pin, default_text) == 16 && offsetof(qvm_pin, range_text) == 20 &&
                offsetof(qvm_pin, flags) == 24 && sizeof(qvm_pin) == 32,
            "32-bit pin");
#endif

#undef QVM_SLOT_
#undef QVM_ASSERT_

#endif /* QV_MODULE_ABI_H */
