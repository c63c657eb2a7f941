/*
 * Carries out the copy command. It parses the arguments into a CopyRequest, loads the song
 * catalogue from FOLDER and gathers the chosen songs into a CopyJob. It then runs a TCopyThread
 * worker over that job and blocks until the worker ends. DirectSender stands in for a window: the
 * worker's messages and cross-thread tasks run at once on the worker's thread, where they feed the
 * optional progress line and abandon the worker once an interrupt has been caught. After the
 * worker ends, the library record in DEST is rewritten and one line is printed per chosen song.
 * Playlists and covers are written only when no interrupt was caught. The exit status combines the
 * per-song outcomes, unwritten playlists or covers, database damage and any caught signal.
 */
#include "cli/copy_command.h"

#include "app/browse/song_search.h"
#include "app/copy/copy_job.h"
#include "app/copy/copy_messages.h"
#include "app/copy/copy_thread.h"
#include "app/database/iPodcomponent.h"
#include "app/output/destination_library.h"
#include "app/output/playlist_export.h"
#include "app/output/shown_paths.h"
#include "app/output/tagged_copies.h"
#include "app/storage/error_log.h"
#include "app/storage/settings_store.h"
#include "cli/copy_progress.h"
#include "cli/covers_command.h"
#include "cli/exit_codes.h"
#include "cli/interrupt_catcher.h"
#include "cli/ipod_catalogue.h"
#include "cli/list_lines.h"
#include "platform/data_folder.h"
#include "platform/drives.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <system_error>

namespace cli {
namespace {

namespace fs = std::filesystem;

// The parsed copy arguments. The four selectors (all, titles, searches, playlists) are
// alternatives: Chosen takes a song when any one of them takes it.
struct CopyRequest {
    std::string folder;
    std::string destination;
    bool all = false;
    // Each --title adds one whole title, compared without regard to letter case. Each --search
    // adds one text for SongMatchesSearch.
    std::vector<std::string> titles;
    std::vector<std::string> searches;
    std::vector<std::string> playlists; // --playlist
    bool writePlaylists = false;        // --playlists
    bool update = false;                // --update: only the songs DEST does not hold yet
    bool tags = false;                  // --tags: the database's details written into the copies
    bool saveCovers = false;            // --covers
    std::optional<bool> overwrite; // unset: the saved option
    CatalogueSource source = CatalogueSource::Database;
    bool quiet = false; // no progress line even on a terminal
    std::optional<NameTemplate> naming; // --name; unset: the title alone
};

// The request, or nullopt with `problem` saying what is wrong with the arguments.
std::optional<CopyRequest> ParseCopyArguments(const std::vector<std::string>& args,
                                              std::string& problem) {
    // The words are scanned left to right. An option's value is taken with ++i, so the value may
    // itself look like an option: "--title --all" selects the title "--all" and does not set all.
    CopyRequest request;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--title" || word == "--search") {
            // A value is missing only when the option is the last word.
            if (i + 1 == args.size()) {
                problem = word + " needs a TEXT";
                return std::nullopt;
            }
            (word == "--title" ? request.titles : request.searches).push_back(args[++i]);
        } else if (word == "--playlist") {
            if (i + 1 == args.size()) {
                problem = "--playlist needs a NAME";
                return std::nullopt;
            }
            request.playlists.push_back(args[++i]);
        } else if (word == "--playlists") {
            request.writePlaylists = true;
        } else if (word == "--update") {
            request.update = true;
        } else if (word == "--tags") {
            request.tags = true;
        } else if (word == "--covers") {
            request.saveCovers = true;
        } else if (word == "--name") {
            if (i + 1 == args.size()) {
                problem = "--name needs a TEMPLATE";
                return std::nullopt;
            }
            // Unlike --title, --search and --playlist, which may repeat, --name may appear at most
            // once.
            if (request.naming) {
                problem = "--name is given more than once";
                return std::nullopt;
            }
            // When Parse returns nullopt, the reason it writes into why is passed on inside
            // problem, together with the rejected template.
            std::string why;
            request.naming = NameTemplate::Parse(args[++i], why);
            if (!request.naming) {
                problem = "--name \"" + args[i] + "\": " + why;
                return std::nullopt;
            }
        } else if (word == "--all") {
            request.all = true;
        } else if (word == "--scan") {
            request.source = CatalogueSource::SongFiles;
        } else if (word == "--quiet" || word == "-q") {
            request.quiet = true;
        } else if (word == "--overwrite" || word == "--no-overwrite") {
            const bool overwrite = word == "--overwrite";
            // Repeating the same flag is allowed. Only the opposite flag conflicts, so
            // "--overwrite --overwrite" passes and "--overwrite --no-overwrite" fails.
            if (request.overwrite && *request.overwrite != overwrite) {
                problem = "--overwrite and --no-overwrite exclude each other";
                return std::nullopt;
            }
            request.overwrite = overwrite;
        } else if (word.starts_with("--")) {
            problem = "unknown option \"" + word + "\"";
            return std::nullopt;
        } else {
            positional.push_back(word);
        }
    }
    // The two positionals are FOLDER and then DEST, in that order. Three words or one word are
    // both errors.
    if (positional.size() != 2) {
        problem = "copy takes a FOLDER and a DEST";
        return std::nullopt;
    }
    // Flags such as --scan or --update alone choose nothing, so at least one selector is required.
    if (!request.all && request.titles.empty() && request.searches.empty() &&
        request.playlists.empty()) {
        problem = "choose the songs with --all, --title, --search or --playlist";
        return std::nullopt;
    }
    request.folder = positional[0];
    request.destination = positional[1];
    return request;
}

// The songs of the playlists `names` names (letter case aside); nullopt with `problem` when a
// name is that of no playlist.
std::optional<std::vector<bool>>
SongsOfPlaylists(const TiPod& pod, const std::vector<std::string>& names, std::string& problem) {
    // The vector is indexed by song position in pod.Songs, and each playlist's Songs holds such
    // positions. With no names given, the result is an all-false vector.
    std::vector<bool> chosen(pod.Songs.size(), false);
    // Every playlist whose name matches contributes, because the inner loop does not stop at the
    // first match. Playlists named "Mix" and "mix" both add their songs for the name "MIX".
    for (const std::string& name : names) {
        bool found = false;
        for (const Playlist& playlist : pod.Playlists) {
            if (!platform::text::SameNoCase(platform::text::WideToAnsi(playlist.Name), name))
                continue;
            found = true;
            for (const std::size_t song : playlist.Songs)
                chosen[song] = true;
        }
        // The first name that matches no playlist ends the search and becomes the reported
        // problem.
        if (!found) {
            problem = "no playlist is named \"" + name + "\"";
            return std::nullopt;
        }
    }
    return chosen;
}

// A title must match the whole song title, ignoring letter case. "love" does not take "Love Song",
// though a --search for "love" may, if SongMatchesSearch matches part of a title.
bool Chosen(const CopyRequest& request, const TSong& song, bool inPlaylist) {
    if (request.all || inPlaylist)
        return true;
    const std::string title = platform::text::WideToAnsi(song.Title);
    return std::any_of(
               request.titles.begin(), request.titles.end(),
               [&](const std::string& text) { return platform::text::SameNoCase(title, text); }) ||
           std::any_of(request.searches.begin(), request.searches.end(),
                       [&](const std::string& text) { return SongMatchesSearch(song, text); });
}

// The saved "Always Overwrite Exist File." option, read without creating a hive: a user who
// never ran Quillmere has none, and the option's default applies. Also points the error log at
// the program's AppDir (the data folder when there is no hive), never at a drive's root.
bool ReadSavedOverwrite(TSettingsStore& settings) {
    // Without a hive, the option stays at its default of true, meaning overwrite.
    const std::string dataFolder = platform::DataFolder();
    auto registry = std::make_unique<platform::Registry>(dataFolder + "/user.reg");
    bool overwrite = true;
    // The hive is made current only when it exists, and this happens before ReadRegistry so that
    // the saved settings are read from it. It is handed over with std::move and not used here
    // again.
    if (registry->HiveExists()) {
        platform::SetCurrentUser(std::move(registry));
        settings.ReadRegistry();
        overwrite = settings.OverwriteExisting;
    }
    // An AppDir read from the registry is kept. Otherwise the data folder's drive path is used, or
    // an empty string when that folder lies on no drive.
    if (settings.AppDir.empty())
        settings.AppDir = platform::Drives().ToWindowsPath(dataFolder).value_or("");
    return overwrite;
}

// The width comes from the terminal behind standard error. When the ioctl fails or reports zero
// columns, the width is 80. CopyProgress receives this function itself, not its result.
std::size_t TerminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// Each entry's source size as the worker will find it; 0 for a missing one.
std::vector<std::uint64_t> SourceSizes(const CopyJob& job) {
    // There is one size per job entry, in job order. A source that does not resolve, does not
    // exist or is a folder counts as 0, so the byte total counts only files the worker can copy.
    std::vector<std::uint64_t> sizes;
    for (const std::string& source : job.Sources) {
        const auto entry = platform::Drives().Resolve(source);
        sizes.push_back(entry && entry->exists && !entry->folder ? entry->size : 0);
    }
    return sizes;
}

// The main window of a headless copy: every message is handled at once on the worker's own
// thread, and drawn as the progress line when there is one.
class DirectSender : public platform::MessageSender {
public:
    // The job is held by reference, so the CopyJob must outlive the sender. In RunCopyCommand it
    // is declared before the sender.
    DirectSender(const CopyJob& job, CopyProgress* progress) : job_(job), progress_(progress) {}

    // This is called just after the worker is built, because the worker's constructor needs the
    // sender. Until then worker_ is null and CheckInterrupt does nothing.
    void Attach(TCopyThread& worker) { worker_ = &worker; }

    // Every message is a chance to notice Ctrl+C. Only WM_COPYPROGRESS is drawn, with wParam
    // passed to BlockCopied. Every message returns 0.
    platform::LRESULT SendMessage(unsigned message, platform::WPARAM wParam,
                                  platform::LPARAM) override {
        CheckInterrupt();
        if (message == WM_COPYPROGRESS && progress_)
            progress_->BlockCopied(wParam, CopyProgress::Clock::now());
        return 0;
    }

    // The task runs synchronously on the calling thread, after the interrupt check, rather than
    // being queued for another thread.
    void RunOnTargetThread(const std::function<void()>& task) override {
        CheckInterrupt();
        task();
    }

    // The worker announces each file it copies; the entries it passed over meanwhile (missing
    // sources) already have their results, so the announced one is the first without.
    void FileStarted() {
        // Suppose entries 0 and 1 are missing sources that already hold results, and next_ is 0.
        // The loop moves to 2, entry 2 is announced, and next_ becomes 3.
        while (next_ < job_.Count() && job_.Results[next_].Outcome != CopyOutcome::NotReached)
            ++next_;
        if (progress_ && next_ < job_.Count())
            progress_->FileStarted(next_, job_.Names[next_], CopyProgress::Clock::now());
        // next_ advances even when no entry was left to announce, so it may pass Count(). The loop
        // guard keeps it from indexing Results then.
        ++next_;
    }

private:
    // Caught returns nonzero once an interrupt has arrived. The Abandoned check keeps Abandon from
    // being called again on each later message.
    void CheckInterrupt() {
        if (InterruptCatcher::Caught() != 0 && worker_ && !worker_->Abandoned())
            worker_->Abandon();
    }

    const CopyJob& job_;
    CopyProgress* const progress_;
    TCopyThread* worker_ = nullptr;
    // This index only grows. Entries below it are either announced or passed over as already
    // having a result.
    std::size_t next_ = 0; // the first entry that may still be announced
};

// Returns the text printed in place of a path. For Copied it is empty. NotReached has two texts:
// "interrupted" when the worker was abandoned, and otherwise an earlier stop such as a full disk.
std::string WhyNotCopied(const CopyResult& result, bool abandoned) {
    switch (result.Outcome) {
    case CopyOutcome::MissingSource:
        return "not copied: the song's file is missing on the iPod";
    case CopyOutcome::Failed:
        return "not copied: " + WithShownPath(result.Reason);
    case CopyOutcome::DiskFull:
        return std::string("not copied: ") + DestinationFullReason;
    case CopyOutcome::NotReached:
        return abandoned ? "not copied: interrupted"
                         : "not copied: the copy stopped at an earlier song";
    case CopyOutcome::AlreadyHeld:
        return kAlreadyHeldReason;
    case CopyOutcome::Copied:
        break;
    }
    return {};
}

} // namespace

// This is printed to out for "copy --help", and to err after each copy argument error.
std::string CopyUsageText() {
    return "Usage: quillmere-cli copy FOLDER DEST [--all] [--title TEXT]... [--search TEXT]...\n"
           "                             [--playlist NAME]... [--name TEMPLATE] [--playlists]\n"
           "                             [--overwrite | --no-overwrite] [--update] [--tags]\n"
           "                             [--covers] [--scan] [--quiet]\n"
           "\n"
           "  Copies songs of the iPod in FOLDER into the existing folder DEST, each named\n"
           "  after its title. --all takes every song, --title the songs of that title (letter\n"
           "  case aside), --search those the search field shows for TEXT, --playlist the songs\n"
           "  of that playlist (letter case aside); together they take every song any of them\n"
           "  takes. An existing file is replaced or kept (the copy gets a numbered name in its\n"
           "  own folder) as the saved option says, unless a flag says otherwise.\n"
           "  --name TEMPLATE places each song at DEST/TEMPLATE plus its extension. The fields\n"
           "  {title} {artist} {album} {albumartist} {genre} {composer} {kind} {year} {track}\n"
           "  {disc} {rating} stand for the song's; {albumartist} is the album artist, else\n"
           "  \"Various Artists\" for a compilation, else the artist; {kind} is Music, Podcast,\n"
           "  Audiobook, Music Video, Movie, TV Show, Video Podcast, iTunes U, Voice Memo or\n"
           "  Ringtone; {rating} the stars (1 to 5); a width pads a number with zeros\n"
           "  ({track:02} gives 07). A part in [ ] is left out when a field in it is empty or\n"
           "  0. \"/\" separates folders, which are made as needed; each folder and file name\n"
           "  is made safe, and a folder or file name whose fields are all empty is \"Unknown\n"
           "  Artist\", \"Unknown Album\" or \"Unknown\". A library layout:\n"
           "    --name \"{albumartist}/{album}/[{disc}-][{track:02} ]{title}\"\n"
           "  --playlists also writes, into DEST, NAME.m3u8 for each playlist of which a song\n"
           "  was copied: UTF-8, #EXTM3U, then per copied song #EXTINF:SECONDS,ARTIST - TITLE\n"
           "  and the file's path relative to DEST. An existing playlist file is replaced only\n"
           "  when overwriting, else numbered like songs.\n"
           "  --covers also gives each folder that received songs of an album cover.jpg: the\n"
           "  picture of the album's first song that has one, from its file or else from the\n"
           "  iPod's artwork (cover.png for a PNG picture); an existing cover file is\n"
           "  replaced only when overwriting. Prints cover TAB the path written, or why not.\n"
           "  --update copies only the songs DEST does not hold yet; the others are listed as\n"
           "  \"Already in the destination\". DEST keeps the songs copied into it in the file\n"
           "  .quillmere-library.tsv (persistent id, size on the iPod, path), rewritten after\n"
           "  every copy; a song is held when it is listed there with its present size and its\n"
           "  file is there, or, when not listed, when the file its name gives is there with\n"
           "  the size of its file on the iPod. A song whose file on the iPod changed size is\n"
           "  copied again over its old copy. With --update, --playlists names every song of\n"
           "  a playlist that DEST holds and replaces the playlist files of an earlier copy.\n"
           "  --tags writes what the iPod's database knows of each song into its copy: the\n"
           "  texts, year, track and disc numbers, compilation, BPM, and the rating and play\n"
           "  count (MP3, WAV, AIFF: ID3v2.4 with POPM and TXXX:FMPS_Rating/FMPS_Playcount;\n"
           "  MP4: its atoms and the FMPS freeform atoms). An empty field leaves the file's own\n"
           "  tag alone; Audible files are copied as they are. A copy that then carries no\n"
           "  picture gets its album's JPEG cover (APIC front cover, MP4 covr), as --covers\n"
           "  chooses it. A copy whose details cannot be written is kept as the iPod holds\n"
           "  it, with a warning on standard error.\n"
           "  --scan takes the songs from the song files under iPod_Control/Music (or\n"
           "  iTunes_Control/Music) and their tags instead of the database, for an iPod whose\n"
           "  database is lost or damaged.\n"
           "  Prints per song: title TAB the path written, or title TAB why it was not copied;\n"
           "  then per playlist: name TAB the path written, or name TAB why it was not.\n"
           "  While copying, a line on standard error shows the songs and bytes done, the speed\n"
           "  and the time left, when standard error is a terminal; --quiet (-q) hides it.\n"
           "  Ctrl+C stops the copy: the song being written is removed, the songs already\n"
           "  copied stay, every song is listed as copied or not, and no playlist is written.\n"
           "  A full destination disk stops the copy the same way at the first song that does\n"
           "  not fit; that song and every later one are listed as not copied.\n"
           "\n"
           "Exit status: 0 when every song was copied, 1 when any was not (or a playlist\n"
           "was not written, or the database could not be read whole: only the songs read\n"
           "whole are copied), 2 for wrong arguments or when FOLDER holds no iPod database,\n"
           "DEST is no folder or no playlist has a NAME given, 130 when interrupted by Ctrl+C\n"
           "(128 plus the signal's number for another signal).\n";
}

int RunCopyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Help is recognised only when it stands alone. "copy --help X" reaches the parser, which
    // rejects "--help" as an unknown option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << CopyUsageText();
        return kExitSuccess;
    }
    std::string problem;
    const std::optional<CopyRequest> request = ParseCopyArguments(args, problem);
    if (!request) {
        err << "quillmere-cli copy: " << problem << "\n" << CopyUsageText();
        return kExitUsage;
    }
    // The error_code overload means a path that cannot be examined is reported as "not a folder"
    // instead of throwing. Both paths are checked before the database is loaded.
    std::error_code error;
    for (const std::string* folder : {&request->folder, &request->destination}) {
        if (!fs::is_directory(*folder, error)) {
            err << "quillmere-cli copy: " << *folder << " is not a folder\n";
            return kExitUsage;
        }
    }

    int status = kExitSuccess;
    // On failure, LoadCatalogue has already reported the problem and set status, which is returned
    // unchanged.
    std::optional<TiPod> pod =
        LoadCatalogue(request->folder, request->source, "quillmere-cli copy: ", err, status);
    if (!pod)
        return status;
    // DEST is made absolute and normalised before conversion, so "out/../music" is given as the
    // music folder's full path. nullopt means the folder lies on no drive.
    const std::optional<std::string> destinationFolder = platform::Drives().ToWindowsPath(
        fs::absolute(request->destination, error).lexically_normal().string());
    if (!destinationFolder) {
        err << "quillmere-cli copy: " << request->destination << " is on no drive\n";
        return kExitUsage;
    }

    // The database fault report, when there is one, is printed before the unknown playlist name.
    const std::optional<std::vector<bool>> inPlaylist =
        SongsOfPlaylists(*pod, request->playlists, problem);
    if (!inPlaylist) {
        DatabaseFault(*pod, request->folder, "quillmere-cli copy: ", err);
        err << "quillmere-cli copy: " << request->folder << ": " << problem << "\n";
        return kExitUsage;
    }

    const CopyDestination destination{*destinationFolder, request->naming};
    LibraryRecord record;
    // An unreadable record is reported, and the copy goes on with a default LibraryRecord in its
    // place.
    try {
        record = LibraryRecord::ReadFrom(*destinationFolder);
    } catch (const std::exception& failure) {
        err << "quillmere-cli copy: the library record was passed over: "
            << WithShownPath(failure.what()) << "\n";
    }
    DestinationLibrary library(*destinationFolder, std::move(record));
    CopyJob job;
    // Songs are taken in database order. The same index reads the song and its playlist flag,
    // because SongsOfPlaylists sized the vector by pod.Songs.
    for (std::int32_t i = 0; i < pod->GetSongCount(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (Chosen(*request, pod->Songs[index], (*inPlaylist)[index]))
            job.Add(*pod, index, destination);
    }
    // When nothing was chosen, a damaged database's report replaces the "no song matches" line.
    // Both cases exit with kExitFailure.
    if (job.Count() == 0) {
        if (!DatabaseFault(*pod, request->folder, "quillmere-cli copy: ", err))
            err << "quillmere-cli copy: no song of " << request->folder << " matches\n";
        return kExitFailure;
    }

    // Plans exist only with --update, and the worker receives them only then.
    if (request->update)
        job.Plans = library.PlanUpdate(*pod, job);

    TSettingsStore settings;
    // This must come before SetAppDirSource, because it fills settings.AppDir. The log holds a
    // pointer to that string until it is reset after the worker has finished.
    const bool savedOverwrite = ReadSavedOverwrite(settings);
    TLogClass::SetAppDirSource(&settings.AppDir);
    // A flag on the command line wins over the saved option. The flag is atomic because it is
    // handed to the worker's constructor.
    const std::atomic<bool> overwrite{request->overwrite.value_or(savedOverwrite)};

    // A progress line is drawn only when err is the real std::cerr and standard error is a
    // terminal. A caller that passes other streams never gets one.
    const bool onTerminal = &err == &std::cerr && isatty(STDERR_FILENO);
    std::optional<CopyProgress> progress;
    if (onTerminal && !request->quiet)
        progress.emplace(err, SourceSizes(job), TerminalColumns, CopyProgress::Clock::now());
    DirectSender sender(job, progress ? &*progress : nullptr);
    std::optional<TaggedCopies> tagged; // the worker's, outliving it
    // The worker calls this once per file it starts. DirectSender then works out which job entry
    // that file belongs to.
    TCopyThread worker(sender, overwrite, [&](const std::string&) { sender.FileStarted(); });
    sender.Attach(worker);
    // These are pointers into job, which is declared earlier and therefore outlives the worker.
    worker.CopySources = &job.Sources;
    worker.CopyTargets = &job.Targets;
    worker.CopyNames = &job.Names;
    worker.CopyResults = &job.Results;
    worker.CopyPlans = request->update ? &job.Plans : nullptr;
    if (request->tags) {
        tagged.emplace(*pod, job.Songs);
        // The lambda captures tagged by reference. tagged is declared before the worker, so it is
        // still alive on each call and after the worker has gone.
        worker.FinishFile = [&](std::size_t index, const std::string& temporary) {
            return tagged->Finish(index, temporary);
        };
    }
    // Folders are made only when the --name template contains a "/".
    worker.MakeFolders = destination.HasFolders();
    int interruptedBy = 0;
    {
        // The catcher exists only while the worker runs and is waited for. The signal is read
        // before the catcher goes, and only when the worker was actually abandoned.
        const InterruptCatcher catcher(progress.has_value());
        worker.Resume();
        {
            const InterruptCatcher::BlockedHere toTheWorker;
            worker.WaitFor();
        }
        if (worker.Abandoned())
            interruptedBy = InterruptCatcher::Caught();
    }
    // The progress line is cleared before any result line is printed, so the two do not mix on a
    // terminal.
    if (progress)
        progress->Clear();
    // The songs done stay listed, an interrupted or stopped copy's as well.
    std::string recordProblem;
    // The record is rewritten even after an interrupt or a stop, so that it lists the songs that
    // did arrive. A failure is kept for the summary further down.
    try {
        library.RecordJob(*pod, job);
    } catch (const std::exception& failure) {
        recordProblem = WithShownPath(failure.what());
    }
    // From here on the log no longer reads settings.AppDir.
    TLogClass::SetAppDirSource(nullptr);

    std::size_t notCopied = 0;
    std::size_t copied = 0;
    // There is one line per chosen song, in job order. A copied song with a Reason was still
    // copied, and its Reason goes to err as a warning.
    for (std::size_t i = 0; i < job.Count(); ++i) {
        out << EscapeField(job.Names[i]) << '\t';
        const CopyOutcome outcome = job.Results[i].Outcome;
        if (outcome == CopyOutcome::Copied) {
            out << EscapeField(ShownPath(job.Targets[i]));
            ++copied;
            if (!job.Results[i].Reason.empty())
                err << "quillmere-cli copy: " << job.Names[i] << ": "
                    << WithShownPath(job.Results[i].Reason) << "\n";
        } else if (outcome == CopyOutcome::AlreadyHeld) {
            // An already held song counts neither as copied nor as not copied.
            out << EscapeField(kAlreadyHeldReason);
        } else {
            out << EscapeField(WhyNotCopied(job.Results[i], worker.Abandoned()));
            ++notCopied;
        }
        out << '\n';
    }
    // Playlists name the songs that were copied; an interrupted copy writes none.
    std::size_t playlistsNotWritten = 0;
    // The playlist writer also overwrites under --update, so the files of an earlier update are
    // replaced rather than numbered.
    if (request->writePlaylists && interruptedBy == 0) {
        // An update refreshes the playlists an earlier copy wrote instead of numbering new ones.
        PlaylistWriter writer(*destinationFolder, overwrite || request->update);
        for (const Playlist& playlist : pod->Playlists) {
            // With --update, the library lets a playlist name songs that DEST already held. A
            // playlist with no entries gets no file and no line.
            const std::vector<PlaylistEntry> entries = CopiedEntries(
                *pod, playlist, job, *destinationFolder, request->update ? &library : nullptr);
            if (entries.empty())
                continue;
            const std::string name = platform::text::WideToAnsi(playlist.Name);
            out << EscapeField(name) << '\t';
            // A failed write becomes a "not written" line in place of a path, and counts toward
            // the failure status.
            try {
                out << EscapeField(ShownPath(writer.Write(name, entries)));
            } catch (const std::exception& failure) {
                out << EscapeField("not written: " + WithShownPath(failure.what()));
                ++playlistsNotWritten;
            }
            out << '\n';
        }
    }
    // Covers go where songs went; an interrupted copy writes none.
    std::size_t coversNotWritten = 0;
    // The result counts covers that could not be written, and feeds both the summary and the exit
    // status.
    if (request->saveCovers && interruptedBy == 0)
        coversNotWritten = SaveCopiedFolderCovers(*pod, job, overwrite, out);
    // Standard output is flushed before the summary lines on err, so the results come first when
    // both streams share a terminal.
    out.flush();

    // A DiskFull outcome on any song marks the whole copy as stopped by a full disk.
    const bool diskFull = std::any_of(job.Results.begin(), job.Results.end(), [](const auto& r) {
        return r.Outcome == CopyOutcome::DiskFull;
    });
    // A stop reason is shown unless the disk filled, because that case is named in the final count
    // line instead. The interrupt line appears only when no such reason was shown.
    if (!worker.StopReason().empty() && !diskFull)
        err << "quillmere-cli copy: the copy stopped: " << WithShownPath(worker.StopReason())
            << "\n";
    else if (worker.Abandoned())
        err << "quillmere-cli copy: interrupted: " << copied << " of " << job.Count()
            << (job.Count() == 1 ? " song" : " songs") << " copied\n";
    if (!recordProblem.empty())
        err << "quillmere-cli copy: the library record was not written: " << recordProblem << "\n";
    if (playlistsNotWritten > 0)
        err << "quillmere-cli copy: " << playlistsNotWritten
            << (playlistsNotWritten == 1 ? " playlist was" : " playlists were") << " not written\n";
    if (coversNotWritten > 0)
        err << "quillmere-cli copy: " << coversNotWritten
            << (coversNotWritten == 1 ? " cover was" : " covers were") << " not written\n";
    // The fault report comes after the playlist and cover summaries. damaged turns an otherwise
    // successful run into kExitFailure.
    const bool damaged = DatabaseFault(*pod, request->folder, "quillmere-cli copy: ", err);
    // Last, where the eye lands when the command ends.
    if (notCopied > 0)
        err << "quillmere-cli copy: " << (diskFull ? DestinationFullReason + std::string(": ") : "")
            << notCopied << " of " << job.Count() << (job.Count() == 1 ? " song" : " songs")
            << (notCopied == 1 ? " was" : " were") << " not copied\n";
    // As a shell reports a command ended by a signal: 130 after Ctrl+C.
    if (interruptedBy != 0)
        return kExitSignalBase + interruptedBy;
    if (notCopied > 0 || playlistsNotWritten > 0 || coversNotWritten > 0 || damaged)
        return kExitFailure;
    // When everything succeeded, a failed out stream, for example one whose writes failed, still
    // yields kExitFailure.
    return out ? kExitSuccess : kExitFailure;
}

// Only this overload passes std::cerr, which is what lets a progress line appear on a terminal.
int RunCopyCommand(const std::vector<std::string>& args) {
    return RunCopyCommand(args, std::cout, std::cerr);
}

} // namespace cli
