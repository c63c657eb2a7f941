// The main window's loading of an iPod's database, and what it offers when the database is
// damaged, unreadable or missing: the songs listed from the song files instead.
#include "app/FrmMain.h"

#include "app/database/ipod_discovery.h"
#include "app/database/play_counts.h"
#include "app/storage/error_log.h"
#include "platform/ui/message_box.h"

#include <exception>
#include <string>

namespace {

std::string SongsOf(std::int32_t count) {
    return std::to_string(count) + (count == 1 ? " song" : " songs");
}

std::string SongFilesQuestion(const DatabaseReading& reading) {
    std::string question;
    if (reading.Condition == DatabaseReading::State::Damaged)
        question =
            "The music database of this iPod is damaged: " + std::to_string(reading.SongsRead) +
            " of " + SongsOf(reading.SongsClaimed) + " could be read.";
    else if (reading.Condition == DatabaseReading::State::Unreadable)
        question = "The music database of this iPod cannot be read.";
    else
        question = "This iPod has no music database.";
    return question + " List the songs from the song files instead?";
}

} // namespace

void TFormMain::LoadCatalogue(const char* tag) {
    ++catalogueGeneration_;
    try {
        iPod.LoadDatabase();
        if (iPod.Reading.IsBroken()) {
            std::string entry = iPod.DatabasePath() + ": " + DatabaseFaultText(iPod.Reading);
            if (iPod.Reading.Condition == DatabaseReading::State::Damaged)
                entry += " (" + iPod.Reading.Problem + ")";
            TLogClass::WriteErrorLog(tag + entry);
        }
        // Not an error: the database's own counts are shown and copied as they are.
        if (!iPod.PlayCountsProblem.empty())
            TLogClass::WriteErrorLog(tag + PlayCounts::PathOn(iPod.DriveRoot) +
                                     " passed over: " + iPod.PlayCountsProblem);
    } catch (const std::exception& error) {
        // A database that cannot be opened or read leaves the catalogue without songs; the song
        // files may still stand in for it.
        TLogClass::WriteErrorLog(tag + std::string(error.what()));
    }
    OfferSongFiles();
}

void TFormMain::OfferSongFiles() {
    const DatabaseReading& reading = iPod.Reading;
    // A drive that is no iPod (none chosen yet, or one unplugged) has nothing to offer.
    if (reading.IsWhole() || !HasiPodFolder(iPod.DriveRoot))
        return;
    // Behind the question: what was read whole, or nothing; never the songs of another iPod.
    DisPlaySongs(0);
    DisPlayOther();
    const auto answer = platform::ui::MessageBoxes().Show(
        this, SongFilesQuestion(reading), "Quillmere", platform::ui::MessageBoxIcon::Question,
        platform::ui::MessageBoxButtons::YesNo);
    if (answer == platform::ui::MessageBoxAnswer::Yes) {
        ++catalogueGeneration_;
        iPod.LoadSongFiles();
    }
    // The table's own count says nothing when it is empty.
    if (iPod.GetSongCount() == 0)
        ShowStatus("0 Files found in your iPod.");
}
