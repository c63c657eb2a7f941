/*
 * Writes one cover file per destination folder for the songs a copy placed, taking each picture
 * from a song's album and reporting each file written or failed.
 */
#include "app/output/folder_covers.h"

#include "app/output/album_covers.h"
#include "app/output/cover_file.h"
#include "app/output/output_naming.h"
#include "platform/files.h"
#include "platform/text.h"

#include <exception>
#include <unordered_set>

std::vector<FolderCover> SaveFolderCovers(AlbumCovers& covers,
                                          const std::vector<CopiedSong>& copied, bool overwrite) {
    std::vector<FolderCover> saved;
    // Folders compared as a case-insensitive file system compares their names.
    std::unordered_set<std::string> done;
    for (const CopiedSong& song : copied) {
        const std::string folder = FolderPart(song.Target);
        const std::string folderKey = platform::text::NoCaseSortKey(folder);
        // A folder is marked done only once a cover is found. A folder whose first song's album
        // has none can still take a later song's album cover.
        if (done.contains(folderKey))
            continue;
        const CoverPicture* cover = covers.CoverOfAlbum(song.Song);
        if (!cover)
            continue;
        done.insert(folderKey);
        FolderCover result{folder + "cover" + cover->Extension, {}};
        // The folder stays done when its cover file already exists, and that file is left out of
        // the result.
        if (!overwrite && platform::files::FileExists(result.Path))
            continue;
        try {
            WriteCoverFile(result.Path, cover->Bytes);
        } catch (const std::exception& failure) {
            // A failed write is kept in the result, and the remaining folders are still handled.
            result.Problem = failure.what();
        }
        saved.push_back(std::move(result));
    }
    return saved;
}
