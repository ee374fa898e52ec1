#pragma once
// Ending with the desktop session or by a termination signal. A signal handler may do almost
// nothing safely, so the one for SIGTERM only notes the signal: a flag, and a byte written
// down a pipe. The main loop watches the pipe's reading end; woken by it, it writes the safe
// copies of the open documents and ends the program without questions, on its own thread
// where all of that is safe.

namespace vel {

class TDocDispatcher;

// Installs the SIGTERM handler and makes the pipe (once; later calls only report). False
// when the pipe or the handler could not be made: the signal then ends the process as it
// would without the program's help.
bool InstallTerminationHandler();
// The pipe's reading end, readable after a signal; -1 before InstallTerminationHandler.
int TerminationFileDescriptor();
// A signal arrived and was not yet taken.
bool TerminationRequested();
// Empties the pipe and clears the request; true when there was one.
bool TakeTerminationRequest();

// Writes the safe copy of every open document (TDoc.WriteSafeCopy); returns how many were
// written. A document whose copy fails does not stop the others.
int WriteSafeCopies(TDocDispatcher& dispatcher);

} // namespace vel
