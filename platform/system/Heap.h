#pragma once
// How the process's heap takes memory from the system.

namespace vel {

// Lets the heap grow in large steps and asks for those steps to be backed by huge pages
// where the system gives them on request. Loading a large document touches tens of
// megabytes of fresh memory; page by page, the faults cost more than the reading itself.
// Called once, early, from the thread that loads documents.
void PrepareLargeHeap();

} // namespace vel
