#pragma once

#include <QString>

namespace qv {

// The answer of a core operation that can refuse: ok, or refused with the exact message
// the window shows in its "系统提示" box (and the CLI prints). A success may carry a message too.
struct Outcome {
    bool ok = true;
    QString message;

    static Outcome success(const QString &message = QString()) { return {true, message}; }
    static Outcome refuse(const QString &message) { return {false, message}; }
    explicit operator bool() const { return ok; }
};

} // namespace qv
