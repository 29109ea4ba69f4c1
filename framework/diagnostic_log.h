#pragma once
// The plug-in's log: diagnostics that must never stop the host with a box
// (a skin a patch names that is not installed). Lines go to a replaceable
// sink; the default writes one line to stderr. Any thread.

#include "framework/CString.h"

#include <memory>

namespace qv {

class log_sink {
public:
    virtual ~log_sink() = default;
    virtual void write(const CString& line) = 0;
};

void log_line(const CString& line);

// Installs a sink (nullptr restores the default); answers the previous one.
// The sink is not owned.
log_sink* set_log_sink(log_sink* sink);

// Tests: records every line while it is installed.
class scoped_log_capture : public log_sink {
public:
    scoped_log_capture();
    ~scoped_log_capture() override;
    scoped_log_capture(const scoped_log_capture&) = delete;
    scoped_log_capture& operator=(const scoped_log_capture&) = delete;
    void write(const CString& line) override;
    std::size_t count() const;
    CString at(std::size_t i) const;

private:
    struct impl;
    std::unique_ptr<impl> impl_;
    log_sink* previous_;
};

} // namespace qv
