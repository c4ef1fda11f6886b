#pragma once
// Everything the user configures for replication, and its file
// "TarnwelClient.ini": 49 lines of "key = value" in a fixed order, one byte per
// character, CR LF line ends.
//
// Reading is by key, not by position: each line is a key, optional blanks,
// "=", one optional blank and the value, which is the rest of the line. A line
// whose key is unknown is ignored; when a key occurs twice the later line
// counts; a field whose line is missing or whose value does not fit takes its
// default. Texts therefore round-trip whatever they hold (blanks, empty texts,
// characters above U+00FF through the character references of
// EncodeLatin1Line).
//
// The file is read as the text an editor saved: UTF-16 with its byte order
// mark (either order), UTF-8 (with or without a byte order mark) when the
// bytes are valid UTF-8 and not plain ASCII, else one byte per character. It
// is always written one byte per character. A file in which no line holds a
// key of the file, an empty one among them, and a file that ends inside a
// line (cut off: the programs end every line) are damaged: they are read as
// far as they go, but the record counts as one from an unreadable file (see
// below). The keys whose lines are missing from a file that is otherwise
// read are told by MissingKeys.
//
// Dates (the "since" line and the six NewerThanDate lines) are read in every
// date form that some locale writes, the ISO form "YYYY-MM-DD" among them. A
// value that only one form reads (24/11/2026, 11/24/2026, 24.11.2026) means
// that date whatever the locale. A value that two forms read as different
// dates (05/11/2026: day or month first) takes the form the file was
// written with: each save remembers it with the file (an extended attribute),
// else the form that the file's other date lines show, else the locale's
// form, else day first. A date line that no form reads keeps its field at
// the default and is kept byte for byte, as the text lines below; while a
// rule that decides what a run changes depends on it, a job does not run
// (DoubtfulKeys).
//
// A line that looks meant for the URL, the user name or the password but is
// not read as it (its key in another case, ":" or a blank in place of "=",
// no value at all) leaves the field at its default and is kept: a save
// writes that line again, byte for byte, in the field's place, as long as
// the field still holds the default it got from the load, so a default never
// replaces what the user wrote there. A replication job does not run while
// such a line stands in for a field (DoubtfulKeys).
//
// A record loaded from a file that exists but cannot be read holds the
// defaults and remembers where it came from: it is never saved (the user's
// file keeps every byte) and a replication job refuses to run with it, since
// its credentials and address are not the user's.

#include "platform/base/OleDate.h"
#include "settings/CKindRules.h"

#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwel {

class CReplicationSettings {
public:
    static constexpr const char* kFileName = "TarnwelClient.ini";
    static constexpr const char* kDefaultServerUrl = "http://localhost:8080/tarnwelreplication";
    static constexpr const char* kDefaultUserName = "user";
    static constexpr const char* kDefaultPassword = "vezi";
    static constexpr int kDefaultSoapTimeout = 4000000;
    static constexpr int kManualSchedule = -1;
    // Age of the default "since" and NewerThan dates.
    static constexpr double kDefaultSinceDays = 14.0;
    // The last-run time is always written day first, whatever the locale.
    static constexpr const char* kLastRunPattern = "%d/%m/%Y %H:%M:%S";
    static constexpr int kLineCount = 49;
    // A file larger than this is no settings file (49 short lines).
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    // Texts are empty and the dates are the zero date; the numbers and flags
    // hold their file defaults.
    CReplicationSettings() = default;

    std::string userName;
    std::string password;
    std::string serverUrl;
    CKindRules appointmentRules;
    CKindRules contactRules;
    CKindRules taskRules;
    COleDate since;    // changes since this date are replicated when `all` is 0
    COleDate lastRun;  // end of the last replication run
    int all = 1;
    int soapTimeout = kDefaultSoapTimeout;
    int replicateAppointments = 1;
    int replicateContacts = 1;
    int replicateTasks = 1;
    // Never stored in the file: every load sets them to 1.
    int vacuumAppointments = 1;
    int vacuumContacts = 1;
    int vacuumTasks = 1;
    int loggingEnabled = 1;
    int saveLog = 0;
    int convertBefore = 1;
    int vacuumAll = 0;
    int scheduleMinutes = kManualSchedule;  // minutes between scheduled runs, -1 manual

    // Reads the file into the record.
    // - No file: every field takes its default (the dates now minus 14 days,
    //   the last-run time unchanged) and the file is written at once.
    // - A path that exists but cannot be read (no access, an I/O error, a
    //   directory, a pipe or a device in the file's place): the defaults in
    //   memory, a stop box naming the file, and the record is marked
    //   unreadable (CameFromUnreadableFile); the file is left alone, so the
    //   user's settings are not lost to a passing fault.
    // - Otherwise the file's lines are read as ReadFileText says.
    // In every case the three vacuum flags end as 1.
    void Load(const std::string& path);

    // Replaces the file with the record's 49 lines (atomically, mode 0600:
    // it holds the password). On failure the box "cannot create file <path>"
    // appears and the previous file stays as it was. A record from an
    // unreadable file is not written anywhere: a stop box says so instead.
    void Save(const std::string& path) const;

    // Every field but the last-run time to its default. The mark of an
    // unreadable file stays: defaults are not the user's settings either.
    // Lines kept for the URL, the user name and the password are dropped:
    // the defaults are then asked for.
    void SetDefaults();

    // The keys ("URL", "username", "password") whose line the last load
    // could not read and kept, while the field still holds the default it
    // got in its place. A job does not run with such a record: it would
    // send the user's name and password to the wrong server, or the wrong
    // ones to the user's. Then the date keys whose line could not be read
    // and is kept while the date decides what a run does: "since" while
    // `all` is 0, a NewerThanDate while its NewerThan flag is on for a kind
    // that is replicated. Copies carry the kept lines.
    std::vector<std::string> DoubtfulKeys() const;

    // True when the last Load met a file that exists but cannot be read, or
    // one that is damaged (cut off, no key at all); UnreadablePath() names
    // it and UnreadableReason() says what is wrong (German, for the boxes).
    // Copies carry the mark.
    bool CameFromUnreadableFile() const
    {
        return !m_unreadablePath.empty() || m_notes.damage != CLoadNotes::Damage::none;
    }
    const std::string& UnreadablePath() const
    {
        return m_unreadablePath.empty() ? m_notes.damagedPath : m_unreadablePath;
    }
    std::string UnreadableReason() const;

    // The keys of the lines that the programs always write but the last
    // load did not find, in file order; their fields hold their defaults.
    std::vector<std::string> MissingKeys() const;

    // The extended attribute in which a save remembers the form of the file's
    // dates (a date pattern such as "%m/%d/%Y").
    static constexpr const char* kDateFormAttribute = "user.tarnwel.date-form";
    // The extended attribute in which a save remembers how far the zone of
    // the last-run time was ahead of UTC (seconds, decimal), so that a load
    // in another zone reads the same instant.
    static constexpr const char* kLastRunOffsetAttribute = "user.tarnwel.last-run-offset";

    // The 49 lines as written to the file (Latin-1 bytes, without line ends),
    // and the whole file text with CR LF after each line.
    std::vector<std::string> FileLines() const;
    std::string FileText() const;

    // Reads a file's bytes into the record as Load does for a readable file:
    // every field takes its default (SetDefaults), then each known line
    // present with a fitting value sets its field. `dateForm` is the form
    // the file's dates were written in, when known. The vacuum flags are not
    // touched.
    void ReadFileText(std::string_view bytes, std::string_view dateForm = {});

    friend bool operator==(const CReplicationSettings&, const CReplicationSettings&) = default;

    // The English trace line of the settings (standard error).
    static void Trace(std::string_view text);

private:
    // Moves the last-run time read from `path` into this zone, when a save
    // in another zone remembered its offset beside the file.
    void ReadLastRunInThisZone(const std::string& path);

    // The file the record was loaded from when it could not be read; empty
    // otherwise.
    std::string m_unreadablePath;

    // A line of the file kept for one of the first three lines (URL, user
    // name, password), with the value its field got in its place.
    struct CKeptLine {
        bool kept = false;
        std::string line;   // the file's bytes, without the line end
        std::string value;  // the field's value after the load
        friend bool operator==(const CKeptLine&, const CKeptLine&) = default;
    };
    std::array<CKeptLine, 3> m_keptLines;

    // A date line the load could not read, with the date its field got in
    // its place.
    struct CKeptDate {
        bool kept = false;
        std::string line;
        COleDate value;
    };

    // What the last load met beyond the values. Not part of the record's
    // value: records compare equal whatever their loads met.
    struct CLoadNotes {
        enum class Damage { none, cutOff, endsEarly, noKey };
        Damage damage = Damage::none;
        std::string damagedPath;
        std::bitset<kLineCount> foundKeys = std::bitset<kLineCount>().set();  // in file order
        std::array<CKeptDate, 7> keptDates;  // in the order of the date lines
        friend bool operator==(const CLoadNotes&, const CLoadNotes&) { return true; }
    };
    CLoadNotes m_notes;
};

} // namespace tarnwel
