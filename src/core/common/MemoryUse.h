#pragma once

namespace qv {

// A year of ledger rows is tens of megabytes, read again at every query. By default the C
// library maps each such block freshly from the system and hands it back when freed, so every
// query pays for touching new pages, which costs more than reading the rows. Called once at
// start, before anything is read: large blocks come from the program's own heap and freed
// memory is kept for the next query. Does nothing where the C library has no such settings.
void keepFreedMemoryForReuse();

} // namespace qv
