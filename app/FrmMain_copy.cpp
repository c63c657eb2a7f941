// The main window's side of a copy job: building it from the marked rows, the button that
// pauses and continues it, the close question, progress, and the end of the job.
#include "app/FrmMain.h"

#include "app/FrmOption.h"
#include "app/FrmReport.h"
#include "app/component/CloseUpComboBox.h"
#include "app/component/ITunesStringGrid.h"
#include "app/component/XP_Button.h"
#include "app/component/XP_ProgressBar_Itunes.h"
#include "app/copy/copy_messages.h"
#include "app/copy/copy_thread.h"
#include "app/output/album_covers.h"
#include "app/output/folder_covers.h"
#include "app/output/output_naming.h"
#include "app/output/playlist_export.h"
#include "app/output/shown_paths.h"
#include "app/output/tagged_copies.h"
#include "app/storage/error_log.h"
#include "platform/text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_sender.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The copy button's caption doubles as its state. ButtonCopyClick and XP_ButtonSmall3Click compare
// it with these texts to tell idle, running and paused apart.
constexpr const char* CopyCaption = "Copy";
constexpr const char* PauseCaption = "Pause";
constexpr const char* ContinueCaption = "Continue";

// The folder's record; a record that cannot be read counts as empty (the copy goes on, judging
// each song by its file).
LibraryRecord ReadLibraryRecord(const std::string& folder) {
    try {
        return LibraryRecord::ReadFrom(folder);
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("ReadLibraryRecord:") + error.what());
        return {};
    }
}

} // namespace

// Builds a copy job from the marked song rows: one destination dialog, then the parallel lists
// CopySources, CopyTargets, CopyNames and CopySongs, then a worker over them. Nothing happens
// without a drive, during a copy, with no marked row, or when the dialog is cancelled.
void TFormMain::CopyoutSongClick() {
    if (iPod.DriveRoot.empty() || Copying)
        return;
    try {
        if (AdvStringGridSong->MarkedRowCount() <= 0)
            return;
        saveRequest_.title = "Select Directory...";
        // Only the first marked row proposes the dialog's file name and filter.
        for (int row = 1; row < AdvStringGridSong->RowCount(); ++row) {
            if (!AdvStringGridSong->IsRowMarked(row))
                continue;
            const std::string extension =
                ExtensionPart(platform::text::WideToAnsi(SongOfRow(row).Location));
            // The name the file will get: a "/" in a title would make the dialog a folder.
            saveRequest_.fileName = SafeFileName(AdvStringGridSong->GetCell(1, row), extension);
            saveRequest_.filter = extension;
            break;
        }
        const auto confirmed = platform::ui::SaveDialogs().Run(this, saveRequest_);
        if (!confirmed)
            return;
        CopyDestination destination{DestinationFolder(*confirmed), LibraryLayout()};
        for (int row = 1; row < AdvStringGridSong->RowCount(); ++row) {
            if (!AdvStringGridSong->IsRowMarked(row))
                continue;
            // A row that resolves to no song still goes to AppendCopyEntry, with an empty TSong
            // and TrackFacts. Its npos in CopySongs later keeps it out of the covers.
            const std::optional<std::size_t> index = SongIndexOfRow(row);
            AppendCopyEntry(iPod, index ? iPod.Songs[*index] : TSong(),
                            index ? iPod.FactsAt(*index) : TrackFacts(), destination, *CopySources,
                            *CopyTargets, *CopyNames);
            CopySongs.push_back(index.value_or(std::string::npos));
        }
        if (CopySources->empty())
            return;
        CopyFolder = destination.Folder;
        // Remembered so that RecordJob and WriteJobPlaylists can tell whether the catalogue was
        // reloaded while the job ran.
        copyGeneration_ = catalogueGeneration_;
        CopyLibrary.emplace(destination.Folder, ReadLibraryRecord(destination.Folder));
        CopyPlans.clear();
        // In update mode the plan is made from the current lists, and the planned targets replace
        // CopyTargets before the worker receives it.
        if (Settings.UpdateOnly) {
            CopyJob job = JobOfLists();
            CopyPlans = CopyLibrary->PlanUpdate(iPod, job);
            *CopyTargets = std::move(job.Targets);
        }
        // One default result per source, so every list index has a slot behind the pointer handed
        // to the worker below.
        CopyResults.assign(CopySources->size(), CopyResult{});
        Copying = true;
        ButtonCopy->setText(PauseCaption);
        // A previous worker is waited for before its object is replaced and destroyed.
        if (CopyThread)
            CopyThread->WaitFor();
        // A file's text that was on its way when the job was paused would hide "Copy process
        // paused."; the worker shows the next file's text once it goes on.
        CopyThread = std::make_unique<TCopyThread>(*sender_, Settings.OverwriteExisting,
                                                   [this](const std::string& text) {
                                                       if (!CopyThread->Suspended())
                                                           ShowStatus(text);
                                                   });
        // The worker holds raw pointers to the form's lists. They stay untouched while it runs;
        // FinishJob clears them only after recording and reporting.
        CopyThread->CopySources = CopySources.get();
        CopyThread->CopyTargets = CopyTargets.get();
        CopyThread->CopyNames = CopyNames.get();
        CopyThread->CopyResults = &CopyResults;
        CopyThread->CopyPlans = Settings.UpdateOnly ? &CopyPlans : nullptr;
        // Shared ownership keeps TaggedCopies alive as long as the callback. Each finished
        // temporary file passes through it with its list index.
        if (Settings.WriteTags) {
            auto tagged = std::make_shared<TaggedCopies>(iPod, CopySongs);
            CopyThread->FinishFile = [tagged](std::size_t index, const std::string& temporary) {
                return tagged->Finish(index, temporary);
            };
        }
        CopyThread->MakeFolders = destination.HasFolders();
        CopyThread->Resume();
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("CopyoutClick:") + error.what());
    }
}

// Without folder sorting no template is used. Otherwise the suggested layout is parsed, and the
// problem text Parse reports is not used.
std::optional<NameTemplate> TFormMain::LibraryLayout() const {
    if (!Settings.SortIntoFolders)
        return std::nullopt;
    std::string problem;
    return NameTemplate::Parse(NameTemplate::SuggestedLayout, problem);
}

// Acts on the caption. Copy starts a job through the menu command, only if that item is enabled.
// Pause suspends the worker and Continue resumes it, each switching the caption to the other.
void TFormMain::ButtonCopyClick() {
    const QString caption = ButtonCopy->text();
    if (caption == CopyCaption) {
        ProgressBarItunes->SetPosition(0);
        if (CopyoutSong->isEnabled())
            CopyoutSong->trigger();
    } else if (caption == PauseCaption) {
        CopyThread->Suspend();
        ButtonCopy->setText(ContinueCaption);
        ShowStatus("Copy process paused.");
    } else if (caption == ContinueCaption) {
        CopyThread->Resume();
        ButtonCopy->setText(PauseCaption);
        ShowStatus("Continue copy.");
    }
}

// When idle the window closes at once. During a copy a running worker is paused while the question
// waits. Yes sets quitConfirmed_ before close(). No continues a worker that was running, while one
// already paused stays paused.
void TFormMain::XP_ButtonSmall3Click() {
    if (!Copying) {
        close();
        return;
    }
    const bool wasRunning = ButtonCopy->text() == PauseCaption;
    if (wasRunning)
        ButtonCopyClick(); // pauses
    const auto answer = platform::ui::MessageBoxes().Show(
        this, "Quit and ignore copying file?", "Quillmere",
        platform::ui::MessageBoxIcon::Information, platform::ui::MessageBoxButtons::YesNo);
    if (answer == platform::ui::MessageBoxAnswer::Yes) {
        quitConfirmed_ = true;
        close();
        return;
    }
    if (wasRunning)
        ButtonCopyClick(); // continues
}

void TFormMain::AbandonJob() {
    if (!CopyThread || CopyThread->Finished())
        return;
    // The worker removes its unfinished file; a send already on its way is answered unhandled.
    sender_->Close();
    CopyThread->Abandon();
    // The wait ensures the worker has stopped before RecordJob reads the result lists it writes
    // into.
    CopyThread->WaitFor();
    RecordJob(); // the files already copied stay, and so does the record of them
}

// Indexes are shared across the lists: index i of each describes the same file.
CopyJob TFormMain::JobOfLists() const {
    return CopyJob{*CopySources, *CopyTargets, *CopyNames, CopyResults, CopySongs, CopyPlans};
}

void TFormMain::RecordJob() {
    if (!CopyLibrary)
        return;
    // Failures, including a reload during the copy, are only logged, so ending a job never stops
    // here.
    try {
        // Indexes of a catalogue read again meanwhile (another iPod arrived) name other songs.
        if (copyGeneration_ != catalogueGeneration_)
            throw std::runtime_error("the iPod was read again during the copy; " +
                                     LibraryRecord::FileIn(CopyFolder) + " is left as it was");
        CopyLibrary->RecordJob(iPod, JobOfLists());
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("RecordJob:") + error.what());
    }
}

// Appends a report row per playlist written, or not written with the reason.
void TFormMain::WriteJobPlaylists() {
    // Skipped when the catalogue changed since the job began or no library was set up. Overwriting
    // is allowed when the option is on or in update mode. Playlists with no copied entries are
    // skipped.
    if (copyGeneration_ != catalogueGeneration_ || !CopyLibrary)
        return;
    const CopyJob job = JobOfLists();
    const bool update = Settings.UpdateOnly;
    PlaylistWriter writer(CopyFolder, Settings.OverwriteExisting || update);
    for (const Playlist& playlist : iPod.Playlists) {
        const std::vector<PlaylistEntry> entries =
            CopiedEntries(iPod, playlist, job, CopyFolder, update ? &*CopyLibrary : nullptr);
        if (entries.empty())
            continue;
        const std::string name = platform::text::WideToAnsi(playlist.Name);
        // Every list gets one entry for the playlist, with an empty source and npos song, so
        // indexes stay aligned. On failure, CopyFolder\name stands as its target.
        CopyNames->push_back(name);
        CopySources->emplace_back();
        CopySongs.push_back(std::string::npos);
        try {
            CopyTargets->push_back(writer.Write(name, entries));
            CopyResults.push_back({CopyOutcome::Copied, {}});
        } catch (const std::exception& error) {
            CopyTargets->push_back(CopyFolder + "\\" + name);
            CopyResults.push_back({CopyOutcome::Failed, error.what()});
            TLogClass::WriteErrorLog(std::string("WriteJobPlaylists:") + error.what());
        }
    }
}

// wParam is this message's byte count and lParam the total that sets the bar's maximum. It returns
// 0 when all bytes were taken, and otherwise the part taken. For example, while paused with wParam
// equal to 3 BlockBytes, one BlockBytes is added and returned.
platform::LRESULT TFormMain::CMProgress(platform::WPARAM wParam, platform::LPARAM lParam) {
    // Blocks that arrive after a pause stop at the first of them: a paused bar stands within a
    // block of where it stood at the click, and the worker sends the rest on Continue.
    const bool paused = CopyThread && CopyThread->Suspended();
    const platform::WPARAM taken =
        paused ? std::min<platform::WPARAM>(wParam, TCopyThread::BlockBytes) : wParam;
    ProgressBarItunes->SetMax(lParam);
    ProgressBarItunes->SetPosition(ProgressBarItunes->Position() +
                                   static_cast<std::int64_t>(taken));
    return taken < wParam ? static_cast<platform::LRESULT>(taken) : 0;
}

// The record and playlists come before the report, so the report lists the playlist rows too. The
// lists reach the report by pointer and are cleared only after ShowModal returns.
void TFormMain::FinishJob(const std::string& status) {
    RecordJob();
    if (Settings.WritePlaylists)
        WriteJobPlaylists();
    if (FormReport) {
        FormReport->ReportFiles = CopyNames.get();
        FormReport->ReportPaths = CopyTargets.get();
        FormReport->ReportResults = &CopyResults;
        FormReport->ReportFolder = &CopyFolder;
        FormReport->ShowModal();
    }
    DisPlaySongs(0);
    DisPlayOther();
    ProgressBarItunes->SetPosition(0);
    Copying = false;
    ButtonCopy->setText(CopyCaption);
    CopySources->clear();
    CopyTargets->clear();
    CopyNames->clear();
    CopyResults.clear();
    CopyFolder.clear();
    CopySongs.clear();
    CopyPlans.clear();
    CopyLibrary.reset();
    ShowStatus(status);
}

// Pairs each successfully copied song with its target path. Playlist and songless entries carry
// npos in CopySongs and fail the size check. Cover problems are logged without stopping the job.
void TFormMain::SaveCopiedCovers() {
    std::vector<CopiedSong> copied;
    for (std::size_t i = 0; i < CopyResults.size() && i < CopySongs.size(); ++i) {
        if (CopyResults[i].Outcome == CopyOutcome::Copied && CopySongs[i] < iPod.Songs.size())
            copied.push_back({CopySongs[i], (*CopyTargets)[i]});
    }
    AlbumCovers covers(iPod);
    for (const FolderCover& cover : SaveFolderCovers(covers, copied, Settings.OverwriteExisting)) {
        if (!cover.Problem.empty())
            TLogClass::WriteErrorLog("SaveCovers:" + cover.Problem);
    }
}

void TFormMain::CMProgressFinish() {
    try {
        ShowStatus(" Copy Finished ");
        // Covers are saved before FinishJob clears CopyResults, CopySongs and CopyTargets, which
        // this step reads.
        if (Settings.SaveCovers)
            SaveCopiedCovers();
        FinishJob(std::to_string(iPodSelectorCom->count()) + " iPod detected.");
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("CMProgressFinish:") + error.what());
    }
}

// The worker's reason ends in a whole path where it names a file; the status line has room
// for the file's name.
std::string TFormMain::StopStatus() const {
    // Without a worker the reason is empty, and the text is just "Copy stopped: ".
    std::string reason = CopyThread ? CopyThread->StopReason() : std::string();
    if (const std::size_t at = EndingPathStart(reason); at != std::string::npos)
        reason.replace(at, std::string::npos, FileNamePart(reason.substr(at)));
    return "Copy stopped: " + reason;
}

void TFormMain::CMProgressStopped() {
    try {
        const std::string status = StopStatus();
        // Shown at once and again as FinishJob's final status, since FinishJob may open the report
        // modally in between.
        ShowStatus(status);
        FinishJob(status);
    } catch (const std::exception& error) {
        TLogClass::WriteErrorLog(std::string("CMProgressFinish:") + error.what());
    }
}

void TFormMain::XP_Button3Click() {
    if (!FormOption)
        return;
    // Loads the current settings into the options form before showing it modally. Nothing here
    // reads values back.
    FormOption->SetOverwriteExisting(Settings.OverwriteExisting);
    FormOption->SetPlayOnDoubleClick(Settings.PlayOnDoubleClick);
    FormOption->SetSortIntoFolders(Settings.SortIntoFolders);
    FormOption->SetUpdateOnly(Settings.UpdateOnly);
    FormOption->SetWritePlaylists(Settings.WritePlaylists);
    FormOption->SetWriteTags(Settings.WriteTags);
    FormOption->SetSaveCovers(Settings.SaveCovers);
    FormOption->ShowModal();
}
