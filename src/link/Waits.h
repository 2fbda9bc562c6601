#pragma once
// The two kinds of waiting the link does, in one place so tests and benchmarks see them all.
namespace erm {

// Busy wait on the millisecond tick: nothing else runs meanwhile (the pause between two attempts,
// the settling time after opening a port).
void BusyWaitMs(int ms);

// Wait while the user interface keeps processing its events (the USB restart).
void WaitProcessingEvents(int ms);

}  // namespace erm
