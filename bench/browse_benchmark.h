#pragma once

class BenchMachine;

// Times the main window on a generated iPod of `tracks` songs: loading it (and quillmere-cli list
// of it, both also as ratios to a bare stat of its song files), filling the song table and the
// panes, a search, a header-click sort and a pane filter.
void RunBrowseBenchmark(BenchMachine& machine, int tracks);
