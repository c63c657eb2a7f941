#pragma once

class BenchMachine;

// Deciding, for an iPod whose every song a library folder holds already, that nothing is new:
// once by the folder's record, once by the songs' names alone (a library without a record).
void RunUpdateBenchmark(BenchMachine& machine, int tracks);
