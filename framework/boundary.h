#pragma once
// Nothing may cross the C boundary into a host. Every entry point runs its
// body through guarded(): any exception is reported through the message
// sink and the fallback value is answered.

#include "framework/CString.h"

#include <exception>
#include <utility>

namespace qv {

void report_boundary_exception(const char* where, const char* what) noexcept;

template <class R, class F> R guarded(const char* where, R fallback, F&& body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (const std::exception& e) {
        report_boundary_exception(where, e.what());
    } catch (...) {
        report_boundary_exception(where, "unknown exception");
    }
    return fallback;
}

template <class F> void guarded_void(const char* where, F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (const std::exception& e) {
        report_boundary_exception(where, e.what());
    } catch (...) {
        report_boundary_exception(where, "unknown exception");
    }
}

} // namespace qv
