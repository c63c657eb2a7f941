#pragma once

class BenchMachine;

// Takes `covers` covers of 320 x 320 off a generated artwork database (read, decoded from 5-6-5
// and written as JPEG files) and, in turns with it, has libjpeg-turbo alone encode the same
// pixels held in memory; prints both times, the program's parts, and their ratio.
void RunCoversBenchmark(BenchMachine& machine, int covers);
