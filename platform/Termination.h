#pragma once

// Whether the program has been asked to end. Long waits (a started program,
// a download) look at it between their steps and end with a SilentAbort, so
// that no step carries on behind a program that is closing.
namespace kestrum {

// Notes the request and asks the event loop to end.
void RequestTermination();
// Notes the request only: the application object calls it when the event
// loop is about to end for another reason (the main window was closed).
void NoteTerminationRequested();
bool TerminationRequested();
// For tests, which go on after a simulated request.
void ResetTerminationRequest();

} // namespace kestrum
