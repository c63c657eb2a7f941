#include "bench/browse_benchmark.h"

#include "app/FrmMain.h"
#include "app/component/ITunesStringGrid.h"
#include "app/database/iPodcomponent.h"
#include "app/database/itunesdb_reader.h"
#include "bench/bench_ipod.h"
#include "bench/child_process.h"
#include "bench/stopwatch.h"
#include "platform/drives.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <array>
#include <cstdio>
#include <future>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int TitleColumn = 1;
// Two words that occur together in some titles, so that the search fills a short table.
constexpr const char* SearchText = "Love Night";

// A step's time includes the events it leaves queued, its repaint above all: the time until
// the window shows the result.
template <typename Step> void TimeStep(const char* name, Step step) {
    const Stopwatch stopwatch;
    step();
    QCoreApplication::processEvents();
    PrintFigure(name, stopwatch.Seconds());
}

QPoint HeaderCentre(const TITunesStringGrid& grid, int col) {
    int left = 0;
    for (int c = 0; c < col; ++c)
        left += grid.ColWidths(c);
    return QPoint(left + grid.ColWidths(col) / 2, grid.RowHeights(0) / 2);
}

constexpr int Rounds = 5;

// The host path of every song file of the iPod in `ipod`, in the database's order.
std::vector<std::string> SongFiles(const std::filesystem::path& ipod) {
    TiPod pod;
    pod.DriveRoot = "e:";
    pod.LoadDatabase();
    std::vector<std::string> files;
    for (const TSong& song : pod.Songs)
        files.push_back(platform::Drives().ToHostPath(pod.SongPath(song)).value_or(""));
    if (files.empty() || files.front().rfind(ipod.string(), 0) != 0)
        throw std::runtime_error("the song files of " + ipod.string() + " are not on e:");
    return files;
}

double TimeStats(const std::vector<std::string>& files) {
    const Stopwatch stopwatch;
    std::size_t found = 0;
    for (const std::string& file : files) {
        struct stat info {};
        found += stat(file.c_str(), &info) == 0 ? 1 : 0;
    }
    const double seconds = stopwatch.Seconds();
    if (found != files.size())
        throw std::runtime_error(std::to_string(files.size() - found) + " song files are missing");
    return seconds;
}

// The least a load does on two cores: the database read and walked into songs on this thread
// while another looks up the size of every song file, with nothing joined or formatted.
double TimeWalkBesideStats(const std::vector<std::string>& files) {
    const Stopwatch stopwatch;
    auto stats = std::async(std::launch::async, [&files] { return TimeStats(files); });
    const platform::files::FileBytes database =
        platform::files::MapWholeFile("e:\\iPod_Control\\iTunes\\iTunesDB");
    std::vector<TSong> songs;
    std::vector<TrackFacts> facts;
    std::array<SectionEntry, 4> sections{};
    ITunesDBReader(database.Bytes()).ReadDatabase(sections, songs, facts);
    stats.get();
    const double seconds = stopwatch.Seconds();
    if (songs.size() != files.size())
        throw std::runtime_error("the walk found " + std::to_string(songs.size()) + " songs, not " +
                                 std::to_string(files.size()));
    return seconds;
}

} // namespace

void RunBrowseBenchmark(BenchMachine& machine, int tracks) {
    const std::filesystem::path ipod = machine.MakeFolder("ipod");
    WriteGeneratedIpod(ipod, tracks);
    std::printf("tracks %d\n", tracks);

    TFormMain window;
    // Shown before the iPod is attached, so that its first showing finds nothing to load.
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the main window was never shown");
    machine.AttachDrive('e', ipod);
    window.GetiPodDriver(); // lists e: and sets PodReady, as plugging the iPod in would

    // The floor of a load: a bare stat of every song file, in the database's order. Against it,
    // in alternating rounds, the database walked beside those stats (what no load can do
    // without), the window's load (the database read, every size looked up and joined) and
    // quillmere-cli list (the same, plus its start and every song printed).
    const std::vector<std::string> songFiles = SongFiles(ipod);
    const std::string listed = (machine.Root() / "list.txt").string();
    std::vector<double> stats, floors, loads, lists;
    for (int round = 0; round < Rounds; ++round) {
        stats.push_back(TimeStats(songFiles));
        floors.push_back(TimeWalkBesideStats(songFiles));
        const Stopwatch stopwatch;
        window.SelectedDrive = u"e:";
        window.LoadSelectedPod("FormShow:");
        QCoreApplication::processEvents();
        loads.push_back(stopwatch.Seconds());
        lists.push_back(TimeProgram({CliProgram(), "list", ipod.string()}, listed));
    }
    const double stat = Median(stats);
    PrintFigure("stat", stat);
    PrintFigure("walk_beside_stat", Median(floors));
    PrintFigure("load", Median(loads));
    PrintFigure("cli_list", Median(lists));
    std::printf("ratio_walk_beside_stat %.2f\nratio_load_stat %.2f\nratio_list_stat %.2f\n",
                Median(floors) / stat, Median(loads) / stat, Median(lists) / stat);
    if (window.iPod.GetSongCount() != tracks)
        throw std::runtime_error("the catalogue holds " +
                                 std::to_string(window.iPod.GetSongCount()) + " songs, not " +
                                 std::to_string(tracks));
    TimeStep("display_songs", [&] { window.DisPlaySongs(0); });
    TimeStep("display_other", [&] { window.DisPlayOther(); });
    TimeStep("search", [&] {
        window.Edit1->setText(SearchText);
        window.Edit1KeyDown(Qt::Key_Return);
    });

    // The sort is to reorder every song, not the few the search found.
    window.DisPlaySongs(0);
    QCoreApplication::processEvents();
    TITunesStringGrid& songs = *window.AdvStringGridSong;
    TimeStep("sort_title", [&] {
        QTest::mouseClick(songs.viewport(), Qt::LeftButton, Qt::NoModifier,
                          HeaderCentre(songs, TitleColumn));
    });
    if (songs.SortColumn() != TitleColumn)
        throw std::runtime_error("the click on the Title header did not sort");

    TimeStep("pane_filter", [&] {
        window.ArtistList->SetRowMarked(2, true);
        window.DisPlayCurrentArtistSongs();
    });

    // Closed as the program ends: a shown window's destructor would hide the iPod selector, whose
    // close-up handler then runs on a half-destroyed window.
    window.close();
}
