/*
 * Checks that TSettingsStore reads its flags and the ExeFile folder from one key of the current
 * user's registry, and writes the flags back there. Each test uses a fresh ScopedPlatform, sets
 * values through the platform registry, then constructs a store, calls ReadRegistry or
 * WriteRegistry and inspects the fields or the stored values. Failures are checked in the log file
 * app.cnt at the platform root, where the store's messages land. Reading always fills every field,
 * so a missing, mistyped or unreadable value ends in its default rather than the field's earlier
 * value.
 */
#include "app/storage/settings_store.h"

#include "app/storage/error_log.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tests/support/scoped_platform.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

using platform::RegType;
using platform::RegValue;

class SettingsStoreTest : public testing::Test {
protected:
    // Every helper goes through CurrentUser, so it sees the same registry the store reads and
    // writes.
    platform::Registry& Registry() { return platform::CurrentUser(); }
    // The store's errors are checked here as text, by searching this file for the logged message.
    std::string RootLog() const {
        return testsupport::ReadFile(platform_.Root().Path() / "app.cnt");
    }
    void CreateKey() { Registry().CreateKey(TSettingsStore::Key); }
    // ASSERT_TRUE inside this helper only ends the helper, so a failed set shows up as a test
    // failure but the caller keeps running.
    void Set(const std::string& name, const RegValue& value) {
        ASSERT_TRUE(Registry().SetValue(TSettingsStore::Key, name, value));
    }

    testsupport::ScopedPlatform platform_;
};

} // namespace

TEST_F(SettingsStoreTest, MissingKeyGivesDefaultsAndIsNeverCreated) {
    // The first call creates the registry and its key; removing the hive file afterwards leaves a
    // registry without the key.
    platform::CurrentUser(); // install, then remove the key the installation made
    std::filesystem::remove(platform_.HiveFile());
    TSettingsStore store;
    store.ReadRegistry();
    // Defaults: only OverwriteExisting starts true, and AppDir starts empty.
    EXPECT_FALSE(store.PlayOnDoubleClick);
    EXPECT_TRUE(store.OverwriteExisting);
    EXPECT_FALSE(store.SortIntoFolders);
    EXPECT_FALSE(store.SaveCovers);
    EXPECT_EQ(store.AppDir, "");

    // Writing never creates the key, so the write fails on the first flag, DBClickPlaySong, and
    // only logs it.
    store.WriteRegistry();
    EXPECT_FALSE(Registry().KeyExists(TSettingsStore::Key));
    EXPECT_NE(RootLog().find("=WriteRegistry:Failed to set data for 'DBClickPlaySong'"),
              std::string::npos);
}

// A first start whose registry file cannot be saved.
class RefuseHiveReplacement : public platform::files::FaultHook {
public:
    // Any rename onto a path ending in /user.reg fails, so the registry file can never be saved.
    bool FailRename(const std::string& path) override { return path.ends_with("/user.reg"); }
};

TEST_F(SettingsStoreTest, AnUnusableRegistryGivesTheDefaultsAndIsLogged) {
    struct Case {
        const char* label;
        std::function<void()> breakRegistry;
        const char* logged;
    };
    // Each case moves QUILLMERE_HOME, so the original is restored after every read.
    const std::string savedHome = std::getenv("QUILLMERE_HOME");
    RefuseHiveReplacement refuse;
    const Case cases[] = {
        {"unreadable", [&] { std::filesystem::create_directory(platform_.HiveFile()); },
         "=ReadRegistry:Cannot read the registry file "},
        {"first start cannot save it",
         [&] {
             // A fresh home and no current registry make the next registry access a first start,
             // which the hook then keeps from saving.
             setenv("QUILLMERE_HOME", (platform_.Root().Path() / "fresh").c_str(), 1);
             platform::SetCurrentUser(nullptr);
             platform::files::SetFaultHook(&refuse);
         },
         "=ReadRegistry:Cannot write file "},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.label);
        // Removing the log first makes the later search see only this case's message.
        std::filesystem::remove(platform_.Root().Path() / "app.cnt");
        item.breakRegistry();
        TSettingsStore store;
        // As the main window's construction does before reading.
        store.SetPlayOnDoubleClick(true);
        store.SetOverwriteExisting(false);
        store.SetSortIntoFolders(true);
        store.AppDir = "c:\\stale";
        store.ReadRegistry();
        // The hook and home are undone right after the read, before any check, so the next case
        // starts from the normal platform.
        platform::files::SetFaultHook(nullptr);
        setenv("QUILLMERE_HOME", savedHome.c_str(), 1);
        EXPECT_FALSE(store.PlayOnDoubleClick);
        EXPECT_TRUE(store.OverwriteExisting);
        EXPECT_FALSE(store.SortIntoFolders);
        EXPECT_EQ(store.AppDir, "");
        EXPECT_NE(RootLog().find(item.logged), std::string::npos) << RootLog();
    }
}

TEST_F(SettingsStoreTest, FlagsAreTrueOnlyForNonZeroDwords) {
    struct Case {
        RegValue play, overwrite, sort;
        bool expectedPlay, expectedOverwrite, expectedSort;
    };
    // A non-DWORD value leaves the default: the string "1" still gives false for play and sort,
    // and the string "0" still gives true for overwrite.
    const Case cases[] = {
        {RegValue::Dword(1), RegValue::Dword(5), RegValue::Dword(7), true, true, true},
        {RegValue::Dword(0), RegValue::Dword(0), RegValue::Dword(0), false, false, false},
        {RegValue::String(u"1"), RegValue::String(u"0"), RegValue::String(u"1"), false, true,
         false},
    };
    // The key is made once; each case overwrites all three values.
    CreateKey();
    for (const Case& c : cases) {
        Set("DBClickPlaySong", c.play);
        Set("OverWriteExistFile", c.overwrite);
        Set("SortIntoFolders", c.sort);
        TSettingsStore store;
        store.ReadRegistry();
        EXPECT_EQ(store.PlayOnDoubleClick, c.expectedPlay);
        EXPECT_EQ(store.OverwriteExisting, c.expectedOverwrite);
        EXPECT_EQ(store.SortIntoFolders, c.expectedSort);
    }
}

TEST_F(SettingsStoreTest, WritesEveryFlagAsZeroOrOneAndNeverExeFile) {
    CreateKey();
    // A stored DWORD 5 reads as true and is written back as 1, while the missing DBClickPlaySong
    // is written as 0.
    Set("OverWriteExistFile", RegValue::Dword(5));
    Set("ExeFile", RegValue::String(u"c:\\data"));
    TSettingsStore store;
    store.ReadRegistry();
    store.WriteRegistry();
    EXPECT_EQ(Registry().QueryValue(TSettingsStore::Key, "OverWriteExistFile")->AsDword(), 1u);
    EXPECT_EQ(Registry().QueryValue(TSettingsStore::Key, "DBClickPlaySong")->AsDword(), 0u);
    EXPECT_EQ(Registry().QueryValue(TSettingsStore::Key, "SortIntoFolders")->AsDword(), 0u);
    store.SetSortIntoFolders(true);
    store.WriteRegistry();
    EXPECT_EQ(Registry().QueryValue(TSettingsStore::Key, "SortIntoFolders")->AsDword(), 1u);
    EXPECT_EQ(Registry().QueryValue(TSettingsStore::Key, "SortIntoFolders")->type,
              platform::RegType::Dword);
    // ExeFile keeps the string it had before the write.
    EXPECT_EQ(Registry().QueryValue(TSettingsStore::Key, "ExeFile")->AsString(), u"c:\\data");
}

TEST_F(SettingsStoreTest, TheCopyOptionsAreOffByDefaultAndKeptAsTheirOwnValues) {
    struct Option {
        const char* name;
        // A member pointer lets one loop check each option against its own field.
        bool TSettingsStore::*flag;
    };
    const Option options[] = {
        {"UpdateOnly", &TSettingsStore::UpdateOnly},
        {"WritePlaylists", &TSettingsStore::WritePlaylists},
        {"WriteTags", &TSettingsStore::WriteTags},
    };
    CreateKey();
    for (const Option& option : options) {
        SCOPED_TRACE(option.name);
        // Earlier iterations wrote every option, so this option's value is deleted to test the
        // missing case.
        Registry().DeleteValue(TSettingsStore::Key, option.name);
        TSettingsStore store;
        // Setting the field first shows that a missing value gives false rather than the field's
        // earlier value.
        store.*option.flag = true; // what a missing value gives holds whatever came before
        store.ReadRegistry();
        EXPECT_FALSE(store.*option.flag);

        store.*option.flag = true;
        store.WriteRegistry();
        EXPECT_EQ(Registry().QueryValue(TSettingsStore::Key, option.name)->AsDword(), 1u);
        // Only the option set to true is written as 1; the other options keep their own value, 0.
        for (const Option& other : options) {
            if (other.flag != option.flag) {
                EXPECT_EQ(Registry().QueryValue(TSettingsStore::Key, other.name)->AsDword(), 0u)
                    << other.name;
            }
        }
        TSettingsStore reread;
        reread.ReadRegistry();
        EXPECT_TRUE(reread.*option.flag);
        Set(option.name, RegValue::Dword(0));
        // Rereading into the same object replaces the earlier true with the stored 0.
        reread.ReadRegistry();
        EXPECT_FALSE(reread.*option.flag);
    }
}

TEST_F(SettingsStoreTest, SaveCoversIsReadAndWrittenAsAFlagOffByDefault) {
    CreateKey();
    TSettingsStore store;
    store.ReadRegistry();
    EXPECT_FALSE(store.SaveCovers);
    store.WriteRegistry();
    EXPECT_EQ(Registry().QueryValue(TSettingsStore::Key, "SaveCovers")->AsDword(), 0u);
    // Any nonzero DWORD, here 7, reads as true and is written back as 1.
    Set("SaveCovers", RegValue::Dword(7));
    store.ReadRegistry();
    EXPECT_TRUE(store.SaveCovers);
    store.WriteRegistry();
    EXPECT_EQ(Registry().QueryValue(TSettingsStore::Key, "SaveCovers")->AsDword(), 1u);
}

TEST_F(SettingsStoreTest, ExeFileIsTakenVerbatim) {
    CreateKey();
    // An expandable string is not expanded: the variable reference stays as written.
    Set("ExeFile", RegValue::String(u"%USERPROFILE%\\Quillmere", RegType::ExpandSz));
    TSettingsStore store;
    store.ReadRegistry();
    EXPECT_EQ(store.AppDir, "%USERPROFILE%\\Quillmere");
}

TEST_F(SettingsStoreTest, ExeFileOfAnotherTypeFailsAfterTheFlags) {
    CreateKey();
    Set("DBClickPlaySong", RegValue::Dword(1));
    Set("ExeFile", RegValue::Dword(7));
    TSettingsStore store;
    store.ReadRegistry();
    // The flag read before ExeFile still takes effect; only AppDir stays at its default.
    EXPECT_TRUE(store.PlayOnDoubleClick);
    EXPECT_EQ(store.AppDir, "");
    EXPECT_NE(RootLog().find("=ReadRegistry:Invalid data type for 'ExeFile'"), std::string::npos);
}
