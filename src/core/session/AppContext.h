#pragma once

#include "db/DataModule.h"
#include "session/SessionState.h"

namespace qv {

// What a window, a command or a test works on: the data module with the open account set and
// the session logged in on it. Handed in through constructors and copied freely; it owns
// neither, so both must outlive every holder. Two contexts are equal when they name the same
// module and session.
class AppContext {
public:
    AppContext(DataModule &dm, SessionState &session) : m_dm(&dm), m_session(&session) {}

    DataModule &dm() const { return *m_dm; }
    SessionState &session() const { return *m_session; }
    // The open account set.
    SqlConnection &db() const { return m_dm->account(); }

    bool operator==(const AppContext &other) const = default;

private:
    DataModule *m_dm;
    SessionState *m_session;
};

} // namespace qv
