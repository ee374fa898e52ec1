#pragma once
// How the process's heap takes memory from the system.

namespace vel {

// Lets the heap take a large room of address space at once and asks for it to be backed by
// huge pages where the system gives them on request. Loading a large document touches tens
// of megabytes of fresh memory; page by page, the faults cost more than the reading itself.
// Called once, early, from the thread that loads documents.
void PrepareLargeHeap();

// Gives the heap's free pages back to the system (after a document is closed) and takes a
// fresh room for the next document, as PrepareLargeHeap did.
void ReleaseFreeHeapPages();

} // namespace vel
