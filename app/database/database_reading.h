#pragma once

#include <cstdint>
#include <string>

// How a reading of an iPod's music database went: whole, or what kept songs from being read.
struct DatabaseReading {
    enum class State {
        Whole,      // every track item the track list states was read
        Damaged,    // fewer whole track items than the track list states
        Unreadable, // no track list could be found or the file could not be read
        Missing,    // no database file
        Empty,      // a database file of no bytes
    };

    State Condition = State::Whole;
    std::int32_t SongsClaimed = 0; // the count the track list states
    std::int32_t SongsRead = 0;    // the songs read from whole track items
    std::string Problem;           // what is wrong, when not whole: "no track list"

    bool operator==(const DatabaseReading&) const = default;

    bool IsWhole() const { return Condition == State::Whole; }
    // Damaged or unreadable: the file is there but not all of it could be read.
    bool IsBroken() const { return Condition == State::Damaged || Condition == State::Unreadable; }
    // No music database to speak of: missing, or a file of no bytes.
    bool IsAbsent() const { return Condition == State::Missing || Condition == State::Empty; }
};

// "the music database is damaged: 12 of 44 songs could be read", "the music database cannot be
// read: no track list", "there is no music database", "the music database is empty".
std::string DatabaseFaultText(const DatabaseReading& reading);
// "database damaged: 12 of 44 songs readable", "database unreadable: no track list", "no
// database", or the number of songs of a whole one.
std::string DatabaseStateText(const DatabaseReading& reading);
