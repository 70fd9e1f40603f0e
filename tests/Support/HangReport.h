#pragma once
// A test process that is still running long after any test should have ended prints the stacks
// of its threads (through gdb, when there is one) and aborts, so that a hang shows where it hangs
// instead of ending as a bare timeout. QUENDRA_TEST_HANG_S sets the time (default 1000 s, below
// ctest's 1200 s); 0 turns the report off.

void ReportStacksIfHung();
