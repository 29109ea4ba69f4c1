#pragma once
// Message boxes never block the host: a box goes to a replaceable sink that
// answers at once. The default sink writes one line to stderr and answers
// the box's default button. Texts are arguments, never format strings.

#include "framework/CString.h"

#include <memory>

namespace qv {

enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
};

enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The button a box answers when nobody is there to press one.
int default_button(unsigned flags);

class message_sink {
public:
    virtual ~message_sink() = default;
    virtual int show(const CString& text, const CString& caption, unsigned flags) = 0;
};

// Shows a box through the current sink and answers the button pressed.
int message_box(const CString& text, const CString& caption = "Corvalune", unsigned flags = MB_OK);

// Installs a sink (nullptr restores the default); answers the previous one.
// The sink is not owned.
message_sink* set_message_sink(message_sink* sink);

// Tests: a sink that records every box and answers its default button.
class capturing_sink : public message_sink {
public:
    struct box {
        CString text, caption;
        unsigned flags;
    };
    int show(const CString& text, const CString& caption, unsigned flags) override;
    std::size_t count() const;
    box at(std::size_t i) const;
    CString last_text() const;
    void clear();

private:
    struct impl;
    std::shared_ptr<impl> impl_ = make();
    static std::shared_ptr<impl> make();
};

// Installs a capturing sink for one scope.
class scoped_capture {
public:
    scoped_capture() : previous_(set_message_sink(&sink)) {}
    ~scoped_capture() { set_message_sink(previous_); }
    capturing_sink sink;

private:
    message_sink* previous_;
};

} // namespace qv
