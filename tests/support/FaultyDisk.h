#pragma once

#include <QString>

namespace qv::test {

// A disk that fails on request, for the database engine of this test process. install() puts
// a pass-through layer in front of the engine's own file layer (as the default, so it must run
// before the first database is opened); while a fault is set, every read or write of a file
// whose path contains `pathPart` fails the way a full disk or a failing device makes it fail.
namespace faultydisk {

enum class Fault {
    None,
    Full,       // writes fail as on a full disk
    ReadError,  // reads fail with an input/output error
    WriteError, // writes and syncs fail with an input/output error
};

void install();
void set(Fault fault, const QString &pathPart);
void clear();

// Clears the fault when it leaves scope.
struct Scope {
    Scope(Fault fault, const QString &pathPart) { set(fault, pathPart); }
    ~Scope() { clear(); }
};

} // namespace faultydisk
} // namespace qv::test
