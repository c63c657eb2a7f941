/*
 * Turns a DatabaseReading into text. DatabaseFaultText gives a sentence for a reading that is not
 * whole and an empty string for a whole one. DatabaseStateText gives a short label, which for a
 * whole reading is just the count of songs read, such as "44".
 */
#include "app/database/database_reading.h"

namespace {

// Pluralizes by exact count: 1 gives "1 song", while 0 or 2 give "0 songs" and "2 songs".
std::string SongsOf(std::int32_t count) {
    return std::to_string(count) + (count == 1 ? " song" : " songs");
}

} // namespace

std::string DatabaseFaultText(const DatabaseReading& reading) {
    switch (reading.Condition) {
    case DatabaseReading::State::Damaged:
        // Only the claimed count takes the noun, so 12 read of 44 claimed reads "12 of 44 songs".
        return "the music database is damaged: " + std::to_string(reading.SongsRead) + " of " +
               SongsOf(reading.SongsClaimed) + " could be read";
    case DatabaseReading::State::Unreadable:
        return "the music database cannot be read: " + reading.Problem;
    case DatabaseReading::State::Missing:
        return "there is no music database";
    case DatabaseReading::State::Empty:
        return "the music database is empty";
    case DatabaseReading::State::Whole:
        break;
    }
    return {};
}

std::string DatabaseStateText(const DatabaseReading& reading) {
    switch (reading.Condition) {
    case DatabaseReading::State::Damaged:
        return "database damaged: " + std::to_string(reading.SongsRead) + " of " +
               SongsOf(reading.SongsClaimed) + " readable";
    case DatabaseReading::State::Unreadable:
        return "database unreadable: " + reading.Problem;
    case DatabaseReading::State::Missing:
    // Missing and Empty share one label here, though the fault text tells them apart.
    case DatabaseReading::State::Empty:
        return "no database";
    case DatabaseReading::State::Whole:
        break;
    }
    return std::to_string(reading.SongsRead);
}
