#pragma once

class BenchMachine;

// Copies the songs of two generated iPods, `megabytes` of 4 MiB songs and as many megabytes of
// 256 KiB songs (4,000 for a gigabyte), through the main window (every song marked, "Copy", the
// real worker and its progress messages), with quillmere-cli copy and with cp -r, five rounds
// each; checks every copy byte for byte and prints the median times and the median ratios of
// each to cp. With `busyCore` another process keeps one core busy all the while. Then times
// planning the destinations of 40,000 songs in artist and album folders, clash checks included.
void RunCopyBenchmark(BenchMachine& machine, int megabytes, bool busyCore);
