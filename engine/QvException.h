#pragma once
// The error that stops an engine build: a type code and the two modules it
// concerns. The application turns it into a message; the exception adds no
// text of its own.

#include <exception>

class ug_base;

class QvException : public std::exception {
public:
    enum : int {
        feedback_path = 1,      // first and second: the two modules of the loop (one module twice
                                // when it is wired to itself)
        second_note_source = 2, // first: the container holding a note source; second: none
    };

    QvException(int code, ug_base* first, ug_base* second) : code_(code), first_(first), second_(second) {}

    int GetCode() const noexcept { return code_; }
    ug_base* GetFirst() const noexcept { return first_; }
    ug_base* GetSecond() const noexcept { return second_; }

    const char* what() const noexcept override;

private:
    int code_;
    ug_base* first_;
    ug_base* second_;
};
