#include "engine/QvException.h"

const char* QvException::what() const noexcept {
    // Only for handlers that catch std::exception; the build's own catcher
    // composes the message from the code and the two modules.
    return code_ == feedback_path ? "feedback path" : "module graph error";
}
