#include "settings/CReplicationSettings.h"

#include "platform/base/ByteFile.h"
#include "platform/base/LocalTime.h"
#include "platform/base/Text.h"
#include "platform/base/UserLocale.h"
#include "platform/ui/UserNotices.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sys/xattr.h>
#include <unordered_map>
#include <unordered_set>

namespace tarnwel {

namespace {

// Temporary files of a save that the end of its process interrupted (a
// kill, a second signal). Each holds a whole copy of the settings, the
// password included, so they do not stay. The client and the wizard may save
// the file at the same moment: a save holds a shared lock on the directory
// while its temporary file exists, and the files are removed only when that
// lock can be had exclusively.
void RemoveStaleTemporaryFiles(const std::string& path)
{
    if (const int removed = RemoveStrayTemporaryFilesWhenAlone(path))
        CReplicationSettings::Trace("removed " + std::to_string(removed) + " temporary file(s) of an interrupted save of " +
                                    path);
}

// Visits the fields of the file in file order, each with its key and the kind
// of its value. Writing and reading both walk this one list, so the two can
// never disagree on a key or on the order.
template <typename Rules, typename Visitor>
void VisitRuleLines(std::string_view prefix, Rules& rules, Visitor& visit)
{
    const std::string p(prefix);
    visit.Number(p + " Ovr Action", rules.ovrAction);
    visit.Number(p + " Ovr NoRights", rules.ovrNoRights);
    visit.Number(p + " New Action", rules.newAction);
    visit.Number(p + " New NoRights", rules.newNoRights);
    visit.Number(p + " OLDeleted Action", rules.olDeletedAction);
    visit.Flag(p + " OLDeleted NewerThan", rules.olDeletedNewerThan);
    visit.Date(p + " OLDeleted NewerThanDate", rules.olDeletedNewerThanDate);
    // NoRights follows the date lines in the file, unlike in the record.
    visit.Number(p + " OLDeleted NoRights", rules.olDeletedNoRights);
    visit.Number(p + " TWDeleted Action", rules.twDeletedAction);
    visit.Flag(p + " TWDeleted NewerThan", rules.twDeletedNewerThan);
    visit.Date(p + " TWDeleted NewerThanDate", rules.twDeletedNewerThanDate);
    visit.Number(p + " TWDeleted NoRights", rules.twDeletedNoRights);
}

template <typename Settings, typename Visitor>
void VisitFileLines(Settings& s, Visitor& visit)
{
    visit.Text("URL", s.serverUrl);
    visit.Text("username", s.userName);
    visit.Text("password", s.password);
    visit.Date("since", s.since);
    visit.Flag("all", s.all);
    visit.Number("Soap connector timeout", s.soapTimeout);
    visit.Categories("Category checkboxes", s.replicateAppointments, s.replicateContacts, s.replicateTasks);
    visit.Flag("Logging enabled", s.loggingEnabled);
    visit.Flag("Save Log", s.saveLog);
    visit.Flag("Convert before", s.convertBefore);
    visit.LastRun("Contacts reference", s.lastRun);
    VisitRuleLines("Appo", s.appointmentRules, visit);
    VisitRuleLines("Cont", s.contactRules, visit);
    VisitRuleLines("Task", s.taskRules, visit);
    visit.Flag("Vacuum all", s.vacuumAll);
    visit.Number("Replication schedule in minutes", s.scheduleMinutes);
}

// Collects the keys of the file in file order.
class CKeyCollector {
public:
    std::vector<std::string> keys;
    void Text(std::string_view key, const std::string&) { keys.emplace_back(key); }
    void Number(std::string_view key, int) { keys.emplace_back(key); }
    void Flag(std::string_view key, int) { keys.emplace_back(key); }
    void Date(std::string_view key, const COleDate&) { keys.emplace_back(key); }
    void LastRun(std::string_view key, const COleDate&) { keys.emplace_back(key); }
    void Categories(std::string_view key, int, int, int) { keys.emplace_back(key); }
};

const std::vector<std::string>& AllKeys()
{
    static const std::vector<std::string> keys = [] {
        CKeyCollector collector;
        VisitFileLines(static_cast<const CReplicationSettings&>(CReplicationSettings{}), collector);
        return collector.keys;
    }();
    return keys;
}

// The date lines, in file order, and their fields.
constexpr std::array<const char*, 7> kDateKeys = {
    "since",
    "Appo OLDeleted NewerThanDate",
    "Appo TWDeleted NewerThanDate",
    "Cont OLDeleted NewerThanDate",
    "Cont TWDeleted NewerThanDate",
    "Task OLDeleted NewerThanDate",
    "Task TWDeleted NewerThanDate",
};

template <typename Settings>
auto DateFields(Settings& s)
{
    return std::array{&s.since,
                      &s.appointmentRules.olDeletedNewerThanDate,
                      &s.appointmentRules.twDeletedNewerThanDate,
                      &s.contactRules.olDeletedNewerThanDate,
                      &s.contactRules.twDeletedNewerThanDate,
                      &s.taskRules.olDeletedNewerThanDate,
                      &s.taskRules.twDeletedNewerThanDate};
}

// True when the date of kDateKeys[index] decides what a run does: "since"
// while not everything is replicated, a NewerThanDate while its condition is
// on for a kind that is replicated.
bool DateInUse(const CReplicationSettings& s, std::size_t index)
{
    if (index == 0)
        return s.all == 0;
    const std::size_t kind = (index - 1) / 2;
    const CKindRules& rules = kind == 0 ? s.appointmentRules : kind == 1 ? s.contactRules : s.taskRules;
    const int replicated = kind == 0 ? s.replicateAppointments : kind == 1 ? s.replicateContacts : s.replicateTasks;
    const int newerThan = (index - 1) % 2 == 0 ? rules.olDeletedNewerThan : rules.twDeletedNewerThan;
    return replicated != 0 && newerThan != 0;
}

// One way a date text reads: the date form (a locale's date pattern) and
// the date it gives.
struct CDateReading {
    const std::string* form;
    COleDate date;
};

// Every reading of a date value in the forms that locales write, each with
// an optional time of day.
std::vector<CDateReading> DateReadings(std::string_view value)
{
    std::vector<CDateReading> readings;
    std::string_view text = value;
    while (!text.empty() && IsTrimSpace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && IsTrimSpace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (text.empty())
        return readings;
    // Each form, with the times of day a value may carry after it.
    struct CTimedForm {
        const std::string* form;
        std::string pattern;
    };
    static const std::vector<CTimedForm> timedForms = [] {
        std::vector<CTimedForm> all;
        for (const std::string& form : CUserLocale::KnownDatePatterns())
            for (const char* time : {"", " %H:%M", " %H:%M:%S", "T%H:%M:%S"})
                all.push_back({&form, form + time});
        return all;
    }();
    for (const CTimedForm& timed : timedForms) {
        if (!readings.empty() && readings.back().form == timed.form)
            continue;  // this form read the value already, without a time or with another one
        const COleDate date = COleDate::ParseWithPattern(text, timed.pattern);
        if (date.IsValid())
            readings.push_back({timed.form, date});
    }
    return readings;
}

bool OneDate(const std::vector<CDateReading>& readings)
{
    return std::all_of(readings.begin(), readings.end(),
                       [&](const CDateReading& r) { return r.date == readings.front().date; });
}

// Reads the date values of one file. A value that reads as one date in
// every form that reads it is that date. A value that reads as different
// dates (day or month first) takes, in this order, the form remembered for
// the file, the one form among its readings that the file's unambiguous date
// lines show, the locale's form, and day first.
class CDateForms {
public:
    CDateForms(std::string_view remembered, const std::vector<std::string_view>& fileValues) : m_remembered(remembered)
    {
        for (const std::string_view value : fileValues) {
            const std::vector<CDateReading> readings = DateReadings(value);
            if (!readings.empty() && OneDate(readings))
                for (const CDateReading& reading : readings)
                    m_shown.insert(*reading.form);
        }
    }

    std::optional<COleDate> Read(std::string_view value) const
    {
        const std::vector<CDateReading> readings = DateReadings(value);
        if (readings.empty())
            return std::nullopt;
        if (OneDate(readings))
            return readings.front().date;
        const auto in = [&](std::string_view form) -> const CDateReading* {
            for (const CDateReading& reading : readings)
                if (*reading.form == form)
                    return &reading;
            return nullptr;
        };
        if (const CDateReading* reading = in(m_remembered))
            return reading->date;
        const CDateReading* shown = nullptr;
        int shownCount = 0;
        for (const CDateReading& reading : readings)
            if (m_shown.contains(*reading.form)) {
                shown = &reading;
                ++shownCount;
            }
        if (shownCount == 1)
            return shown->date;
        if (const CDateReading* reading = in(CUserLocale::Current().DatePattern()))
            return reading->date;
        if (const CDateReading* reading = in("%d/%m/%Y"))
            return reading->date;
        return readings.front().date;
    }

private:
    std::string m_remembered;
    std::unordered_set<std::string> m_shown;
};

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        if (NextCodePoint(text, pos) == 0xFFFD && text.substr(start, 3) != "\xEF\xBF\xBD")
            return false;
    }
    return true;
}

// A character of the text in the file's own form: one byte up to U+00FF,
// a character reference above.
void AppendFileCharacter(std::string& out, char32_t c)
{
    if (c <= 0xFF) {
        out.push_back(static_cast<char>(c));
        return;
    }
    char reference[16];
    const int length = std::snprintf(reference, sizeof reference, "&#x%x;", static_cast<unsigned>(c));
    out.append(reference, static_cast<std::size_t>(length));
}

// The text of a file as an editor may have saved it, in the form of a file
// written one byte per character: UTF-16 with a byte order mark (either
// order), UTF-8 that is valid and not plain ASCII (byte order marks passed
// over), else the bytes as they are. `cutOff` is set when UTF-16 ends
// inside a character.
std::string AsFileBytes(std::string_view bytes, bool& cutOff)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool littleEndian = byte(0) == 0xFF;
        bytes.remove_prefix(2);
        cutOff = bytes.size() % 2 != 0;
        const auto unit = [&](std::size_t i) -> char32_t {
            return littleEndian ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1);
        };
        std::string out;
        out.reserve(bytes.size() / 2);
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            char32_t c = unit(i);
            if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
                i += 2;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            }
            AppendFileCharacter(out, c);
        }
        return out;
    }
    // A byte order mark that an editor put before the first key (a tool that
    // adds one without looking may have put it twice).
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    while (bytes.starts_with(kByteOrderMark))
        bytes.remove_prefix(kByteOrderMark.size());
    if (IsAscii(bytes) || !IsValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();)
        AppendFileCharacter(out, NextCodePoint(bytes, pos));
    return out;
}

const char* FlagText(int flag)
{
    return flag != 0 ? "1" : "0";
}

class CLineWriter {
public:
    explicit CLineWriter(std::vector<std::string>& lines) : m_lines(lines) {}

    void Text(std::string_view key, const std::string& value) { Put(key, EncodeLatin1Line(value)); }
    void Number(std::string_view key, int value) { Put(key, std::to_string(value)); }
    void Flag(std::string_view key, int value) { Put(key, FlagText(value)); }
    void Date(std::string_view key, const COleDate& value) { Put(key, value.FormatLocaleDate()); }
    void LastRun(std::string_view key, const COleDate& value)
    {
        // The only line without a blank before "=".
        m_lines.push_back(std::string(key) + "= " + value.Format(CReplicationSettings::kLastRunPattern));
    }
    void Categories(std::string_view key, int first, int second, int third)
    {
        Put(key, std::string(FlagText(first)) + " " + FlagText(second) + " " + FlagText(third));
    }

private:
    void Put(std::string_view key, std::string_view value)
    {
        std::string line(key);
        line += " = ";
        line += value;
        m_lines.push_back(std::move(line));
    }

    std::vector<std::string>& m_lines;
};

// The three text lines at the head of the file, in file order.
constexpr std::array<const char*, 3> kTextKeys = {"URL", "username", "password"};

template <typename Settings>
auto TextFields(Settings& s)
{
    return std::array{&s.serverUrl, &s.userName, &s.password};
}

// True when `line` looks meant for `key` without being its line: the key, in
// any case, after optional blanks, followed by the end of the line, white
// space, "=" or ":". The caller has made sure that no line holds the key
// exactly.
bool LooksMeantFor(std::string_view line, std::string_view key)
{
    while (!line.empty() && IsTrimSpace(static_cast<unsigned char>(line.front())))
        line.remove_prefix(1);
    if (line.size() < key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(line[i]) != lower(key[i]))
            return false;
    }
    if (line.size() == key.size())
        return true;
    const char next = line[key.size()];
    return IsTrimSpace(static_cast<unsigned char>(next)) || next == '=' || next == ':';
}

std::string_view TrimBytes(std::string_view text)
{
    while (!text.empty() && IsTrimSpace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && IsTrimSpace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// A whole decimal integer of the int range, with an optional sign and
// surrounding white space; nothing else.
bool ParseInteger(std::string_view text, int& value)
{
    text = TrimBytes(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return false;
    }
    if (text.empty())
        return false;
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc{} || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

// Reads each field from the value of its key's line, when that line exists
// and its value fits; otherwise the field keeps what it holds.
class CLineReader {
public:
    using Values = std::unordered_map<std::string_view, std::string_view>;

    CLineReader(const Values& values, const CDateForms& dateForms) : m_values(values), m_dateForms(dateForms) {}

    // The date keys whose line is there but reads in no form.
    std::vector<std::string> unreadableDates;

    void Text(const std::string& key, std::string& field)
    {
        if (const auto value = Find(key))
            field = *value;
    }

    void Number(const std::string& key, int& field)
    {
        if (const auto value = Find(key))
            ParseInteger(*value, field);
    }

    // Any integer other than 0 switches a flag on, so flags keep to 0 and 1.
    void Flag(const std::string& key, int& field)
    {
        int number = 0;
        if (const auto value = Find(key); value && ParseInteger(*value, number))
            field = number != 0 ? 1 : 0;
    }

    void Date(const std::string& key, COleDate& field)
    {
        const auto value = Find(key);
        if (!value)
            return;
        if (const std::optional<COleDate> date = m_dateForms.Read(*value))
            field = *date;
        else
            unreadableDates.push_back(key);
    }

    // Written day first in every locale, so the fixed pattern is tried before
    // the locale-dependent parser (which would read 08/12 as 12 August in a
    // month-first locale). The parser still takes a hand-edited value.
    void LastRun(const std::string& key, COleDate& field)
    {
        const auto value = Find(key);
        if (!value)
            return;
        const std::string trimmed(TrimBytes(*value));
        COleDate date = COleDate::ParseWithPattern(trimmed, CReplicationSettings::kLastRunPattern);
        if (!date.IsValid())
            date = COleDate::Parse(trimmed);
        SetIfValid(field, date);
    }

    // All three numbers or none.
    void Categories(const std::string& key, int& first, int& second, int& third)
    {
        const auto value = Find(key);
        if (!value)
            return;
        int numbers[3] = {};
        std::size_t count = 0;
        std::string_view rest = TrimBytes(*value);
        while (!rest.empty()) {
            std::size_t end = 0;
            while (end < rest.size() && !IsTrimSpace(static_cast<unsigned char>(rest[end])))
                ++end;
            if (count == 3 || !ParseInteger(rest.substr(0, end), numbers[count]))
                return;
            ++count;
            rest = TrimBytes(rest.substr(end));
        }
        if (count != 3)
            return;
        first = numbers[0] != 0 ? 1 : 0;
        second = numbers[1] != 0 ? 1 : 0;
        third = numbers[2] != 0 ? 1 : 0;
    }

private:
    // The value of `key`'s line, decoded to UTF-8.
    std::optional<std::string> Find(const std::string& key) const
    {
        const auto found = m_values.find(key);
        if (found == m_values.end())
            return std::nullopt;
        return DecodeLatin1Line(found->second);
    }

    static void SetIfValid(COleDate& field, const COleDate& date)
    {
        if (date.IsValid())
            field = date;
    }

    const Values& m_values;
    const CDateForms& m_dateForms;
};

} // namespace

void CReplicationSettings::SetDefaults()
{
    const COleDate keptLastRun = lastRun;
    std::string keptUnreadablePath = std::move(m_unreadablePath);
    CLoadNotes damage;
    damage.damage = m_notes.damage;
    damage.damagedPath = std::move(m_notes.damagedPath);
    // The assignment also drops the lines kept by a load.
    *this = CReplicationSettings{};
    lastRun = keptLastRun;
    m_unreadablePath = std::move(keptUnreadablePath);
    m_notes = std::move(damage);

    userName = kDefaultUserName;
    password = kDefaultPassword;
    serverUrl = kDefaultServerUrl;
    const COleDate twoWeeksAgo = COleDate::Now().AddDays(-kDefaultSinceDays);
    since = twoWeeksAgo;
    appointmentRules.SetDefaults(twoWeeksAgo);
    contactRules.SetDefaults(twoWeeksAgo);
    taskRules.SetDefaults(twoWeeksAgo);
}

std::vector<std::string> CReplicationSettings::FileLines() const
{
    std::vector<std::string> lines;
    lines.reserve(kLineCount);
    CLineWriter writer(lines);
    VisitFileLines(*this, writer);
    // A line the load could not read stays as the user wrote it until the
    // field is given a value.
    const auto fields = TextFields(*this);
    for (std::size_t i = 0; i < m_keptLines.size(); ++i) {
        if (m_keptLines[i].kept && *fields[i] == m_keptLines[i].value)
            lines[i] = m_keptLines[i].line;
    }
    // So does a date line that could not be read, until its date is given.
    const auto dates = DateFields(*this);
    for (std::size_t i = 0; i < kDateKeys.size(); ++i) {
        const CKeptDate& kept = m_notes.keptDates[i];
        if (!kept.kept || !(*dates[i] == kept.value))
            continue;
        const std::string prefix = std::string(kDateKeys[i]) + " = ";
        for (std::string& line : lines)
            if (line.starts_with(prefix))
                line = kept.line;
    }
    return lines;
}

std::string CReplicationSettings::FileText() const
{
    std::string text;
    for (const std::string& line : FileLines()) {
        text += line;
        text += "\r\n";
    }
    // Bytes that would read back as UTF-8 ("Ã¼" read as "ü") are written as
    // character references instead, so that the file reads as written.
    if (!IsAscii(text) && IsValidUtf8(text)) {
        std::string ascii;
        for (const char c : text) {
            if (static_cast<unsigned char>(c) < 0x80) {
                ascii.push_back(c);
                continue;
            }
            char reference[8];
            const int length = std::snprintf(reference, sizeof reference, "&#x%x;",
                                             static_cast<unsigned>(static_cast<unsigned char>(c)));
            ascii.append(reference, static_cast<std::size_t>(length));
        }
        text = std::move(ascii);
    }
    return text;
}

std::vector<std::string> CReplicationSettings::DoubtfulKeys() const
{
    std::vector<std::string> keys;
    const auto fields = TextFields(*this);
    for (std::size_t i = 0; i < m_keptLines.size(); ++i) {
        if (m_keptLines[i].kept && *fields[i] == m_keptLines[i].value)
            keys.emplace_back(kTextKeys[i]);
    }
    const auto dates = DateFields(*this);
    for (std::size_t i = 0; i < kDateKeys.size(); ++i) {
        const CKeptDate& kept = m_notes.keptDates[i];
        if (kept.kept && *dates[i] == kept.value && DateInUse(*this, i))
            keys.emplace_back(kDateKeys[i]);
    }
    return keys;
}

std::vector<std::string> CReplicationSettings::MissingKeys() const
{
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < AllKeys().size(); ++i)
        if (!m_notes.foundKeys[i])
            keys.push_back(AllKeys()[i]);
    return keys;
}

std::string CReplicationSettings::UnreadableReason() const
{
    switch (m_notes.damage) {
    case CLoadNotes::Damage::cutOff:
        return "ist abgeschnitten (sie endet mitten in einer Zeile)";
    case CLoadNotes::Damage::endsEarly:
        return "ist abgeschnitten (nach Zeile " + std::to_string(m_notes.foundKeys.count()) + " von " +
               std::to_string(AllKeys().size()) + " fehlen alle weiteren)";
    case CLoadNotes::Damage::noKey:
        return "enthält keine Zeile, die als Einstellung gelesen werden kann";
    case CLoadNotes::Damage::none:
        break;
    }
    return "konnte nicht gelesen werden";
}

namespace {

// Whether `lines` are the first lines of a file as the programs write it,
// key by key in their order, but not all of them, and nothing else but empty
// lines after them.
bool IsLeadingPartOfAWrittenFile(const std::vector<std::string_view>& lines)
{
    const std::vector<std::string>& keys = AllKeys();
    std::size_t next = 0;
    for (const std::string_view line : lines) {
        if (TrimBytes(line).empty())
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || next == keys.size() || TrimBytes(line.substr(0, equals)) != keys[next])
            return false;
        ++next;
    }
    return next > 0 && next < keys.size();
}

} // namespace

namespace {

constexpr int kSecondsPerDay = 86400;

// How far the zone is ahead of UTC at the wall time `local`, in seconds;
// nothing for a date that is not valid.
std::optional<int> UtcOffsetSeconds(const COleDate& local)
{
    if (!local.IsValid())
        return std::nullopt;
    return static_cast<int>(std::lround((local.Days() - UtcOfLocal(local).Days()) * kSecondsPerDay));
}

} // namespace

void CReplicationSettings::ReadFileText(std::string_view fileBytes, std::string_view dateForm)
{
    bool cutOff = false;
    const std::string text = AsFileBytes(fileBytes, cutOff);
    const std::string_view bytes = text;
    const std::vector<std::string_view> lines = SplitLines(bytes);
    // Key -> raw value and whole line of the last line with that key.
    CLineReader::Values values;
    std::unordered_map<std::string_view, std::string_view> wholeLines;
    for (const std::string_view line : lines) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view value = line.substr(equals + 1);
        if (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        const std::string_view key = TrimBytes(line.substr(0, equals));
        values[key] = value;
        wholeLines[key] = line;
    }
    SetDefaults();
    m_notes = CLoadNotes{};
    std::vector<std::string_view> dateValues;
    for (const char* key : kDateKeys)
        if (const auto found = values.find(key); found != values.end())
            dateValues.push_back(found->second);
    const CDateForms dateForms(dateForm, dateValues);
    CLineReader reader(values, dateForms);
    VisitFileLines(*this, reader);

    for (std::size_t i = 0; i < AllKeys().size(); ++i)
        m_notes.foundKeys[i] = values.contains(AllKeys()[i]);
    // The programs end every line; a file whose last line has no end was cut
    // off (a full disk, a copy broken off), whatever it still holds. So was
    // one that holds the first lines of the file as the programs write it,
    // in their order, and nothing after them: broken off at a line's end.
    if (m_notes.foundKeys.none())
        m_notes.damage = CLoadNotes::Damage::noKey;
    else if (cutOff || (!bytes.empty() && bytes.back() != '\r' && bytes.back() != '\n' && !lines.empty() &&
                        !TrimBytes(lines.back()).empty()))
        m_notes.damage = CLoadNotes::Damage::cutOff;
    else if (IsLeadingPartOfAWrittenFile(lines))
        m_notes.damage = CLoadNotes::Damage::endsEarly;

    // A date line that no form reads is kept for its field as it stands.
    const auto dates = DateFields(*this);
    for (const std::string& key : reader.unreadableDates) {
        const auto index = static_cast<std::size_t>(
            std::find_if(kDateKeys.begin(), kDateKeys.end(), [&](const char* k) { return key == k; }) -
            kDateKeys.begin());
        if (index == kDateKeys.size())
            continue;
        m_notes.keptDates[index] = {true, std::string(wholeLines[key]), *dates[index]};
        Trace("the line for " + key + " holds no date that can be read; it is kept as it stands, and " + key +
              " holds its default");
    }

    // The URL, the user name and the password: a line that looks meant for
    // one of them but was not read is kept (the last such line), so that
    // the default in its place is never saved over it.
    const auto fields = TextFields(*this);
    for (std::size_t i = 0; i < kTextKeys.size(); ++i) {
        if (values.contains(kTextKeys[i]))
            continue;
        for (const std::string_view line : lines) {
            if (LooksMeantFor(line, kTextKeys[i]))
                m_keptLines[i] = {true, std::string(line), *fields[i]};
        }
        if (m_keptLines[i].kept)
            Trace(std::string("the line for ") + kTextKeys[i] + " cannot be read; it is kept as it stands, and " +
                  kTextKeys[i] + " holds its default");
    }
}

void CReplicationSettings::Load(const std::string& path)
{
    std::string bytes;
    std::string reason;
    // A pipe, a device or a directory in the file's place is refused without
    // waiting, as is a file far larger than any settings file.
    const FileReadResult result = ReadFileBytes(path, bytes, &reason, kMaxFileBytes);

    // What an earlier load met goes: a file read now, or one made anew, ends
    // a refusal.
    m_unreadablePath.clear();
    m_notes = CLoadNotes{};
    switch (result) {
    case FileReadResult::ok: {
        // The form of the dates, as the last save remembered it.
        char form[64] = {};
        const ssize_t length = ::getxattr(path.c_str(), kDateFormAttribute, form, sizeof form - 1);
        const std::string_view remembered(form, length > 0 ? static_cast<std::size_t>(length) : 0);
        const auto& known = CUserLocale::KnownDatePatterns();
        ReadFileText(bytes, std::find(known.begin(), known.end(), remembered) != known.end() ? remembered
                                                                                             : std::string_view());
        ReadLastRunInThisZone(path);
        if (m_notes.damage != CLoadNotes::Damage::none) {
            m_notes.damagedPath = path;
            Trace(path +
                  (m_notes.damage == CLoadNotes::Damage::cutOff      ? " ends inside a line (cut off)"
                   : m_notes.damage == CLoadNotes::Damage::endsEarly ? " holds only the first lines of the file (cut off)"
                                                                     : " holds no line of a setting") +
                  ": it is left alone, not saved over, and no replication runs with it");
        }
        RemoveStaleTemporaryFiles(path);
        break;
    }
    case FileReadResult::missing:
        SetDefaults();
        Save(path);
        RemoveStaleTemporaryFiles(path);
        break;
    case FileReadResult::failed:
        SetDefaults();
        m_unreadablePath = path;
        Trace("cannot read " + path + " (" + reason + "): defaults in memory, the file is left alone");
        ReportToUser("Die Einstellungsdatei <" + path +
                         "> kann nicht gelesen werden.\r\n"
                         "Sie bleibt unverändert. Solange sie nicht gelesen werden kann, wird weder "
                         "repliziert noch werden Einstellungen gespeichert.",
                     MessageBoxIcon::stop);
        break;
    }
    vacuumAppointments = 1;
    vacuumContacts = 1;
    vacuumTasks = 1;
}

void CReplicationSettings::Save(const std::string& path) const
{
    if (CameFromUnreadableFile()) {
        Trace("not saved to " + path + ": the record holds defaults in place of the unreadable " + UnreadablePath());
        ReportToUser("Die Einstellungen werden nicht gespeichert: die Einstellungsdatei <" + UnreadablePath() + "> " +
                         UnreadableReason() + " und bleibt unverändert.",
                     MessageBoxIcon::stop);
        return;
    }
    const AtomicWriteOptions options{.newFileMode = 0600, .forceMode = true};
    if (!WriteFileAtomically(path, FileText(), options)) {
        ReportToUser("cannot create file <" + path + ">", MessageBoxIcon::stop);
        return;
    }
    // The form of the dates just written, so that a load under another
    // locale reads them as meant. Where the file system keeps no such
    // attribute, the load falls back on the file's own dates.
    const std::string& form = CUserLocale::Current().DatePattern();
    ::setxattr(path.c_str(), kDateFormAttribute, form.data(), form.size(), 0);
    // The last-run time is written as the wall time of this zone; its
    // offset goes beside it, so that the contact rule's "changed since the
    // last run" compares instants after the machine changed its zone.
    if (const std::optional<int> offset = UtcOffsetSeconds(lastRun)) {
        const std::string text = std::to_string(*offset);
        ::setxattr(path.c_str(), kLastRunOffsetAttribute, text.data(), text.size(), 0);
    } else {
        ::removexattr(path.c_str(), kLastRunOffsetAttribute);
    }
}

void CReplicationSettings::ReadLastRunInThisZone(const std::string& path)
{
    char text[32] = {};
    const ssize_t length = ::getxattr(path.c_str(), kLastRunOffsetAttribute, text, sizeof text - 1);
    int saved = 0;
    if (length <= 0 || !ParseInteger(std::string_view(text, static_cast<std::size_t>(length)), saved) ||
        saved < -kSecondsPerDay || saved > kSecondsPerDay || !lastRun.IsValid())
        return;
    const COleDate here = LocalOfUtc(lastRun.AddDays(-static_cast<double>(saved) / kSecondsPerDay));
    if (here == lastRun)
        return;
    Trace("the last run was written in a zone " + std::to_string(saved) + " s ahead of UTC; it reads as " +
          here.Format(kLastRunPattern) + " in this zone");
    lastRun = here;
}

void CReplicationSettings::Trace(std::string_view text)
{
    std::clog << "settings: " << text << '\n';
}

} // namespace tarnwel
