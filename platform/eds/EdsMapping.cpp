#include "platform/eds/EdsMapping.h"

#include "platform/base/ComError.h"
#include "platform/base/Text.h"

#include <libebook/libebook.h>
#include <libecal/libecal.h>
#include <libical/ical.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>

namespace tarnwel {
namespace {

constexpr const char* kClassName = "X-TARNWEL-MESSAGE-CLASS";
constexpr const char* kUserPrefix = "X-TARNWEL-USER-";
constexpr const char* kOrderName = "X-TARNWEL-ORDER";
constexpr const char* kReminderName = "X-TARNWEL-REMINDER-OVERRIDE";
// The text properties whose line ends were CR LF: iCalendar text keeps LF
// only, so the CR comes back from here.
constexpr const char* kCrLfName = "X-TARNWEL-CRLF";
// The parameter that tells which of the three e-mail addresses an EMAIL is.
constexpr const char* kSlotName = "X-TARNWEL-SLOT";

template <class T>
struct CUnref {
    void operator()(T* object) const
    {
        if (object != nullptr)
            g_object_unref(object);
    }
};
template <class T>
using GPtr = std::unique_ptr<T, CUnref<T>>;

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Our own X- values: control characters, "%", "\", ";" and "," as "%XX", so
// that no writer's escaping can change them.
std::string EncodeValue(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%' || c == '\\' || c == ';' || c == ',') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string DecodeValue(std::string_view value)
{
    std::string out;
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] == '%' && at + 2 < value.size()) {
            const int high = HexDigitValue(value[at + 1]), low = HexDigitValue(value[at + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                at += 2;
                continue;
            }
        }
        out += value[at];
    }
    return out;
}

// --- times -----------------------------------------------------------------

ICalTimezone* ZoneNamed(const std::string& name)
{
    if (name.empty())
        return nullptr;
    if (name == "UTC")
        return i_cal_timezone_get_utc_timezone();
    return i_cal_timezone_get_builtin_timezone(name.c_str());
}

// Calendar items are read through libical's own functions, on the
// component that libical-glib wraps: each libical-glib call makes and frees
// an object for every property, time and value that it hands out, which
// costs more than the reading itself when a folder of thousands of items is
// read. Writing keeps to libical-glib.

// The builtin zone of a name (ZoneNamed), or none. The last two found are
// kept: every time of a folder is read in the folder's zone and every
// modification time in the user's zone of the day, and finding a builtin
// zone by its name goes through the whole list of them.
icaltimezone* NativeZoneNamed(const std::string& name)
{
    if (name.empty())
        return nullptr;
    if (name == "UTC")
        return icaltimezone_get_utc_timezone();
    struct CFound {
        std::string name;
        icaltimezone* zone = nullptr;
    };
    static thread_local CFound found[2];
    static thread_local int older = 0;
    for (const CFound& entry : found)
        if (entry.zone != nullptr && entry.name == name)
            return entry.zone;
    CFound& entry = found[older];
    older = 1 - older;
    entry.zone = icaltimezone_get_builtin_timezone(name.c_str());
    entry.name = entry.zone != nullptr ? name : std::string();
    return entry.zone;
}

COleDate FromFields(const icaltimetype& time)
{
    return COleDate::FromFields(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

// An instant as the user's local time.
COleDate LocalOfInstant(time_t instant, const std::string& zone)
{
    if (icaltimezone* user = NativeZoneNamed(zone))
        return FromFields(icaltime_from_timet_with_zone(instant, 0, user));
    std::tm fields{};
    localtime_r(&instant, &fields);
    return COleDate::FromFields(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                                fields.tm_min, fields.tm_sec);
}

// The zone of a time property: its TZID as a builtin zone, UTC, or none
// (floating, or a zone of its own that this side does not know).
icaltimezone* ZoneOf(icalproperty* property, const icaltimetype& time)
{
    if (icaltime_is_utc(time))
        return icaltimezone_get_utc_timezone();
    if (time.zone != nullptr)
        return const_cast<icaltimezone*>(time.zone);
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    if (tzid == nullptr)
        return nullptr;
    const char* name = icalparameter_get_tzid(tzid);
    if (name == nullptr)
        return nullptr;
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone_from_tzid(name))
        return zone;
    return icaltimezone_get_builtin_timezone(name);
}

// The time of a DTSTART/DTEND/DUE property as the user's local time; a date
// stays a date (midnight). `isDate` tells which it was.
COleDate ReadTime(icalcomponent* component, icalproperty_kind kind, const std::string& zone, bool* isDate = nullptr)
{
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    if (property == nullptr)
        return PimNoDate();
    const icaltimetype time = kind == ICAL_DTSTART_PROPERTY ? icalproperty_get_dtstart(property)
        : kind == ICAL_DTEND_PROPERTY                       ? icalproperty_get_dtend(property)
                                                            : icalproperty_get_due(property);
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time))
        return PimNoDate();
    if (isDate != nullptr)
        *isDate = icaltime_is_date(time);
    if (icaltime_is_date(time))
        return COleDate::FromFields(time.year, time.month, time.day);
    icaltimezone* source = ZoneOf(property, time);
    if (source == nullptr)
        return FromFields(time);  // floating: as it stands
    return LocalOfInstant(static_cast<time_t>(icaltime_as_timet_with_zone(time, source)), zone);
}

// A local time as an iCalendar time: in the user's zone (with its TZID), or
// as UTC when the zone has no name that calendars know.
ICalTime* LocalTime(const COleDate& date, const std::string& zone)
{
    COleDate::Fields fields;
    date.GetFields(fields);
    ICalTimezone* user = ZoneNamed(zone);
    if (user != nullptr) {
        ICalTime* time = i_cal_time_new_null_time();
        i_cal_time_set_date(time, fields.year, fields.month, fields.day);
        i_cal_time_set_time(time, fields.hour, fields.minute, fields.second);
        i_cal_time_set_is_date(time, FALSE);
        i_cal_time_set_timezone(time, user);
        return time;
    }
    std::tm local{};
    local.tm_year = fields.year - 1900;
    local.tm_mon = fields.month - 1;
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = fields.minute;
    local.tm_sec = fields.second;
    local.tm_isdst = -1;
    return i_cal_time_new_from_timet_with_zone(std::mktime(&local), FALSE, i_cal_timezone_get_utc_timezone());
}

ICalTime* DateOnly(const COleDate& date)
{
    COleDate::Fields fields;
    date.GetFields(fields);
    ICalTime* time = i_cal_time_new_null_time();
    i_cal_time_set_date(time, fields.year, fields.month, fields.day);
    i_cal_time_set_is_date(time, TRUE);
    return time;
}

ICalTime* UtcNow(const COleDate& now)
{
    COleDate::Fields fields;
    now.GetFields(fields);
    std::tm local{};
    local.tm_year = fields.year - 1900;
    local.tm_mon = fields.month - 1;
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = fields.minute;
    local.tm_sec = fields.second;
    local.tm_isdst = -1;
    return i_cal_time_new_from_timet_with_zone(std::mktime(&local), FALSE, i_cal_timezone_get_utc_timezone());
}

int Month(const COleDate& date)
{
    COleDate::Fields fields;
    date.GetFields(fields);
    return fields.month;
}

int Day(const COleDate& date)
{
    COleDate::Fields fields;
    date.GetFields(fields);
    return fields.day;
}

bool IsMidnight(const COleDate& date)
{
    COleDate::Fields fields;
    return date.GetFields(fields) && fields.hour == 0 && fields.minute == 0 && fields.second == 0;
}

bool IsNoDate(const CVariant& value)
{
    return value.GetType() != CVariant::Type::date || !value.ToDate().IsValid() || value.ToDate().GetYear() >= 4500;
}

// --- iCalendar ---------------------------------------------------------------

void RemoveAll(ICalComponent* component, ICalPropertyKind kind)
{
    while (ICalProperty* property = i_cal_component_get_first_property(component, kind)) {
        i_cal_component_remove_property(component, property);
        g_object_unref(property);
    }
}

void RemoveX(ICalComponent* component, const std::string& name)
{
    std::vector<ICalProperty*> found;
    for (ICalProperty* property = i_cal_component_get_first_property(component, I_CAL_X_PROPERTY); property != nullptr;
         property = i_cal_component_get_next_property(component, I_CAL_X_PROPERTY)) {
        const char* xname = i_cal_property_get_x_name(property);
        if (xname != nullptr && Upper(xname) == name)
            found.push_back(property);
        else
            g_object_unref(property);
    }
    for (ICalProperty* property : found) {
        i_cal_component_remove_property(component, property);
        g_object_unref(property);
    }
}

void SetX(ICalComponent* component, const std::string& name, const std::string& value)
{
    RemoveX(component, Upper(name));
    if (value.empty())
        return;
    ICalProperty* property = i_cal_property_new_x(EncodeValue(value).c_str());
    i_cal_property_set_x_name(property, name.c_str());
    i_cal_component_take_property(component, property);
}

std::string Replace(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Writes the text; true when its line ends are CR LF.
bool SetText(ICalComponent* component, ICalPropertyKind kind, const std::string& value)
{
    RemoveAll(component, kind);
    if (value.empty())
        return false;
    const bool crlf = value.find("\r\n") != std::string::npos;
    ICalProperty* property = i_cal_property_new(kind);
    i_cal_property_set_value(property, i_cal_value_new_text((crlf ? Replace(value, "\r\n", "\n") : value).c_str()));
    i_cal_component_take_property(component, property);
    return crlf;
}

std::string GetText(icalcomponent* component, icalproperty_kind kind, const std::string& crlf)
{
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    if (property == nullptr)
        return {};
    icalvalue* value = icalproperty_get_value(property);
    const char* text = value != nullptr ? icalvalue_get_text(value) : nullptr;
    std::string result = text != nullptr ? text : "";
    if (crlf.empty())
        return result;  // most items: no text of theirs had CR LF
    const std::string name = std::string(" ") + icalproperty_kind_to_string(kind) + " ";
    if (crlf.find(name) != std::string::npos)
        result = Replace(Replace(result, "\r\n", "\n"), "\n", "\r\n");
    return result;
}

void SetTime(ICalComponent* component, ICalPropertyKind kind, ICalTime* time)
{
    RemoveAll(component, kind);
    if (time == nullptr)
        return;
    ICalProperty* property = kind == I_CAL_DTSTART_PROPERTY ? i_cal_property_new_dtstart(time)
                             : kind == I_CAL_DTEND_PROPERTY ? i_cal_property_new_dtend(time)
                                                             : i_cal_property_new_due(time);
    if (ICalTimezone* zone = i_cal_time_get_timezone(time); zone != nullptr && !i_cal_time_is_utc(time) &&
                                                             !i_cal_time_is_date(time)) {
        if (const char* tzid = i_cal_timezone_get_tzid(zone))
            i_cal_property_take_parameter(property, i_cal_parameter_new_tzid(tzid));
    }
    i_cal_component_take_property(component, property);
    g_object_unref(time);
}

bool HasProperty(ICalComponent* component, ICalPropertyKind kind)
{
    GPtr<ICalProperty> property(i_cal_component_get_first_property(component, kind));
    return property != nullptr;
}

bool HasProperty(icalcomponent* component, icalproperty_kind kind)
{
    return icalcomponent_get_first_property(component, kind) != nullptr;
}

// The component of the kind in a text: the text's own, or the first inside
// a VCALENDAR.
GPtr<ICalComponent> ParseComponent(const std::string& text, ICalComponentKind wanted)
{
    GPtr<ICalComponent> parsed(i_cal_component_new_from_string(text.c_str()));
    if (parsed == nullptr)
        throw CComError(com_codes::kFail, "The data server sent an item that is no iCalendar text");
    if (i_cal_component_isa(parsed.get()) == wanted)
        return parsed;
    GPtr<ICalComponent> inner(i_cal_component_get_first_component(parsed.get(), wanted));
    if (inner == nullptr)
        throw CComError(com_codes::kFail, "The data server sent an item of another kind");
    GPtr<ICalComponent> copy(i_cal_component_clone(inner.get()));
    return copy;
}

int ImportanceOfPriority(int priority)
{
    if (priority >= 1 && priority <= 4)
        return 2;
    if (priority >= 6 && priority <= 9)
        return 0;
    return 1;  // 5 and "undefined" (0)
}

int PriorityOfImportance(int importance)
{
    return importance == 2 ? 1 : importance == 0 ? 9 : 5;
}

ICalComponentKind ComponentKind(const CPimKindInfo& kind)
{
    return kind.kind == PimKind::task ? I_CAL_VTODO_COMPONENT : I_CAL_VEVENT_COMPONENT;
}

void ReadCalendar(const CPimKindInfo& kind, ICalComponent* component, const std::string& zone,
                  const std::string& localZone, CEdsItemData& item)
{
    const bool task = kind.kind == PimKind::task;
    auto* c = static_cast<icalcomponent*>(i_cal_object_get_native(I_CAL_OBJECT(component)));
    if (const char* uid = icalcomponent_get_uid(c))
        item.uid = uid;
    item.isRecurring = HasProperty(c, ICAL_RRULE_PROPERTY) || HasProperty(c, ICAL_RDATE_PROPERTY) ||
        HasProperty(c, ICAL_RECURRENCEID_PROPERTY);
    if (icalproperty* rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY); rid != nullptr) {
        char* value = icalproperty_get_value_as_string_r(rid);
        item.rid = value != nullptr ? value : "";
        icalmemory_free_buffer(value);
    }
    icaltimezone* utc = icaltimezone_get_utc_timezone();
    if (icalproperty* modified = icalcomponent_get_first_property(c, ICAL_LASTMODIFIED_PROPERTY);
        modified != nullptr) {
        const icaltimetype time = icalproperty_get_lastmodified(modified);
        icaltimezone* source = ZoneOf(modified, time);
        item.lastModificationTime = LocalOfInstant(
            static_cast<time_t>(icaltime_as_timet_with_zone(time, source != nullptr ? source : utc)), localZone);
    } else if (icalproperty* stamp = icalcomponent_get_first_property(c, ICAL_DTSTAMP_PROPERTY); stamp != nullptr) {
        item.lastModificationTime = LocalOfInstant(
            static_cast<time_t>(icaltime_as_timet_with_zone(icalproperty_get_dtstamp(stamp), utc)), localZone);
    }
    if (icalproperty* created = icalcomponent_get_first_property(c, ICAL_CREATED_PROPERTY); created != nullptr)
        item.order = static_cast<double>(icaltime_as_timet_with_zone(icalproperty_get_created(created), utc)) * 1e6;
    std::string crlf;
    for (icalproperty* property = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); property != nullptr;
         property = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        const char* xname = icalproperty_get_x_name(property);
        const char* raw = icalproperty_get_x(property);
        if (xname == nullptr)
            continue;
        const std::string name = Upper(xname);
        const std::string value = DecodeValue(raw != nullptr ? raw : "");
        if (name == kClassName)
            item.messageClass = value;
        else if (name == kOrderName)
            item.order = std::atof(value.c_str());
        else if (name == kCrLfName)
            crlf = " " + value + " ";
        else if (name == kReminderName && task)
            item.values[kind.IndexOf(*kind.FindProperty("ReminderOverrideDefault"))] = CVariant(value == "1");
        else if (name.rfind(kUserPrefix, 0) == 0)
            item.userValues[name.substr(std::strlen(kUserPrefix))] = {std::string(xname).substr(std::strlen(kUserPrefix)), value};
    }
    const auto set = [&](const char* property, CVariant value) {
        item.values[kind.IndexOf(*kind.FindProperty(property))] = std::move(value);
    };
    set("Subject", GetText(c, ICAL_SUMMARY_PROPERTY, crlf));
    set("Body", GetText(c, ICAL_DESCRIPTION_PROPERTY, crlf));
    if (!task) {
        set("Location", GetText(c, ICAL_LOCATION_PROPERTY, crlf));
        bool wholeDay = false;
        const COleDate start = ReadTime(c, ICAL_DTSTART_PROPERTY, zone, &wholeDay);
        COleDate end = ReadTime(c, ICAL_DTEND_PROPERTY, zone);
        if (!HasProperty(c, ICAL_DTEND_PROPERTY) && start.GetYear() < 4500) {
            end = wholeDay ? start.AddDays(1) : start;
            if (HasProperty(c, ICAL_DURATION_PROPERTY))
                end = start.AddDays(icaldurationtype_as_int(icalcomponent_get_duration(c)) / 86400.0);
        }
        set("Start", start);
        set("End", end);
        set("AllDayEvent", wholeDay);
        return;
    }
    if (icalproperty* priority = icalcomponent_get_first_property(c, ICAL_PRIORITY_PROPERTY); priority != nullptr)
        set("Importance", ImportanceOfPriority(icalproperty_get_priority(priority)));
    int percent = 0;
    if (icalproperty* complete = icalcomponent_get_first_property(c, ICAL_PERCENTCOMPLETE_PROPERTY); complete != nullptr)
        percent = std::clamp(icalproperty_get_percentcomplete(complete), 0, 100);
    else if (icalcomponent_get_status(c) == ICAL_STATUS_COMPLETED)
        percent = 100;
    set("PercentComplete", percent);
    set("StartDate", ReadTime(c, ICAL_DTSTART_PROPERTY, zone));
    set("DueDate", ReadTime(c, ICAL_DUE_PROPERTY, zone));
}

// A task's date: a date where it has no time of day, else a time in the
// user's zone; none removes it.
ICalTime* TaskTime(const CVariant& value, const std::string& zone)
{
    if (IsNoDate(value))
        return nullptr;
    const COleDate date = value.ToDate();
    return IsMidnight(date) ? DateOnly(date) : LocalTime(date, zone);
}

std::string WriteCalendar(const CPimKindInfo& kind, const std::string& base, const CEdsItemData& item,
                          const std::vector<bool>& changed, const std::string& zone, const COleDate& now)
{
    const bool task = kind.kind == PimKind::task;
    const ICalComponentKind wanted = task ? I_CAL_VTODO_COMPONENT : I_CAL_VEVENT_COMPONENT;
    GPtr<ICalComponent> component(base.empty() ? i_cal_component_new(wanted) : ParseComponent(base, wanted).release());
    ICalComponent* c = component.get();
    if (base.empty()) {
        i_cal_component_set_uid(c, item.uid.c_str());
        GPtr<ICalTime> stamp(UtcNow(now));
        i_cal_component_take_property(c, i_cal_property_new_created(stamp.get()));
        i_cal_component_take_property(c, i_cal_property_new_dtstamp(stamp.get()));
        SetX(c, kOrderName, std::to_string(static_cast<long long>(item.order)));
    }
    const auto index = [&](const char* name) { return kind.IndexOf(*kind.FindProperty(name)); };
    const auto was = [&](const char* name) { return changed[index(name)]; };
    const auto value = [&](const char* name) -> const CVariant& { return item.values[index(name)]; };
    // The CR LF marks of the texts as they were, changed for those written.
    std::string crlf;
    {
        for (ICalProperty* property = i_cal_component_get_first_property(c, I_CAL_X_PROPERTY); property != nullptr;
             property = i_cal_component_get_next_property(c, I_CAL_X_PROPERTY)) {
            GPtr<ICalProperty> held(property);
            const char* xname = i_cal_property_get_x_name(property);
            if (xname != nullptr && Upper(xname) == kCrLfName)
                crlf = " " + DecodeValue(i_cal_property_get_x(property) ? i_cal_property_get_x(property) : "") + " ";
        }
    }
    const auto writeText = [&](const char* member, ICalPropertyKind kind) {
        if (!was(member))
            return;
        const std::string name = std::string(" ") + i_cal_property_kind_to_string(kind) + " ";
        const std::size_t at = crlf.find(name);
        if (at != std::string::npos)
            crlf.erase(at, name.size() - 1);
        if (SetText(c, kind, value(member).ToText()))
            crlf += name.substr(1);
    };
    writeText("Subject", I_CAL_SUMMARY_PROPERTY);
    writeText("Body", I_CAL_DESCRIPTION_PROPERTY);
    if (!task)
        writeText("Location", I_CAL_LOCATION_PROPERTY);
    {
        std::string list;
        std::istringstream words(crlf);
        for (std::string word; words >> word;)
            list += (list.empty() ? "" : " ") + word;
        SetX(c, kCrLfName, list);
    }
    if (!task) {
        if (was("Start") || was("End") || was("AllDayEvent")) {
            RemoveAll(c, I_CAL_DURATION_PROPERTY);
            const bool wholeDay = value("AllDayEvent").ToBool();
            const CVariant& start = value("Start");
            const CVariant& end = value("End");
            if (IsNoDate(start)) {
                SetTime(c, I_CAL_DTSTART_PROPERTY, nullptr);
                SetTime(c, I_CAL_DTEND_PROPERTY, nullptr);
            } else if (wholeDay) {
                // Whole days as dates; the end date is the first day after
                // the event, at least one day after its start.
                const COleDate given = start.ToDate();
                const COleDate first = COleDate::FromFields(given.GetYear(), Month(given), Day(given));
                COleDate last = first.AddDays(1);
                if (!IsNoDate(end)) {
                    const COleDate e = end.ToDate();
                    last = COleDate::FromFields(e.GetYear(), Month(e), Day(e));
                    if (!IsMidnight(e))
                        last = last.AddDays(1);
                    if (!first.IsBefore(last))
                        last = first.AddDays(1);
                }
                SetTime(c, I_CAL_DTSTART_PROPERTY, DateOnly(first));
                SetTime(c, I_CAL_DTEND_PROPERTY, DateOnly(last));
            } else {
                SetTime(c, I_CAL_DTSTART_PROPERTY, LocalTime(start.ToDate(), zone));
                SetTime(c, I_CAL_DTEND_PROPERTY, IsNoDate(end) ? nullptr : LocalTime(end.ToDate(), zone));
            }
        }
    } else {
        if (was("Importance")) {
            RemoveAll(c, I_CAL_PRIORITY_PROPERTY);
            i_cal_component_take_property(c, i_cal_property_new_priority(PriorityOfImportance(value("Importance").ToInt())));
        }
        if (was("PercentComplete")) {
            const int percent = value("PercentComplete").ToInt();
            RemoveAll(c, I_CAL_PERCENTCOMPLETE_PROPERTY);
            RemoveAll(c, I_CAL_STATUS_PROPERTY);
            i_cal_component_take_property(c, i_cal_property_new_percentcomplete(percent));
            i_cal_component_take_property(c, i_cal_property_new_status(
                                                 percent >= 100 ? I_CAL_STATUS_COMPLETED
                                                 : percent > 0  ? I_CAL_STATUS_INPROCESS
                                                                : I_CAL_STATUS_NEEDSACTION));
            if (percent < 100) {
                RemoveAll(c, I_CAL_COMPLETED_PROPERTY);
            } else if (!HasProperty(c, I_CAL_COMPLETED_PROPERTY)) {
                GPtr<ICalTime> done(UtcNow(now));
                i_cal_component_take_property(c, i_cal_property_new_completed(done.get()));
            }
        }
        if (was("StartDate"))
            SetTime(c, I_CAL_DTSTART_PROPERTY, TaskTime(value("StartDate"), zone));
        if (was("DueDate"))
            SetTime(c, I_CAL_DUE_PROPERTY, TaskTime(value("DueDate"), zone));
        if (was("ReminderOverrideDefault"))
            SetX(c, kReminderName, value("ReminderOverrideDefault").ToBool() ? "1" : "");
    }
    SetX(c, kClassName, item.messageClass == kind.baseClass ? std::string() : item.messageClass);
    for (const auto& [upper, entry] : item.userValues)
        SetX(c, kUserPrefix + entry.first, entry.second);
    RemoveAll(c, I_CAL_LASTMODIFIED_PROPERTY);
    {
        GPtr<ICalTime> stamp(UtcNow(now));
        i_cal_component_take_property(c, i_cal_property_new_lastmodified(stamp.get()));
    }
    gchar* text = i_cal_component_as_ical_string(c);
    std::string result = text;
    g_free(text);
    return result;
}

// --- vCard -------------------------------------------------------------------

struct CContactField {
    const char* property;
    EContactField field;
};

// The contact's texts that are one vCard field each.
constexpr CContactField kContactFields[] = {
    {"JobTitle", E_CONTACT_TITLE},
    {"CompanyName", E_CONTACT_ORG},
    {"Department", E_CONTACT_ORG_UNIT},
    {"Body", E_CONTACT_NOTE},
    {"BusinessHomePage", E_CONTACT_HOMEPAGE_URL},
};

// A member kept in a field of which a card may hold several alike: a
// telephone number (TEL of one set of TYPE values) or an e-mail address.
// Written, its field carries the member's slot among the members of the same
// group (X-TARNWEL-SLOT), so that it reads back into the same member
// whatever its neighbours hold; a field without a slot (another program's)
// takes the first member of its group that no marked field holds.
struct CSlotMember {
    const char* property;
    const char* group;     // SlotGroup of its fields
    int slot;              // 1, 2 or 3 among the members of the group
    const char* types[2];  // the TYPE values written
};

constexpr CSlotMember kSlotMembers[] = {
    {"BusinessTelephoneNumber", "TEL WORK", 1, {"WORK", "VOICE"}},
    {"Business2TelephoneNumber", "TEL WORK", 2, {"WORK", "VOICE"}},
    {"BusinessFaxNumber", "TEL FAX WORK", 1, {"WORK", "FAX"}},
    {"MobileTelephoneNumber", "TEL CELL", 1, {"CELL", nullptr}},
    {"HomeTelephoneNumber", "TEL HOME", 1, {"HOME", "VOICE"}},
    {"Home2TelephoneNumber", "TEL HOME", 2, {"HOME", "VOICE"}},
    {"HomeFaxNumber", "TEL FAX HOME", 1, {"HOME", "FAX"}},
    {"OtherFaxNumber", "TEL FAX", 1, {"FAX", nullptr}},
    {"Email1Address", "EMAIL", 1, {}},
    {"Email2Address", "EMAIL", 2, {}},
    {"Email3Address", "EMAIL", 3, {}},
};
constexpr std::size_t kSlotCount = std::size(kSlotMembers);

// The group of a field as kSlotMembers names it, from its name and the
// values of its TYPE parameters: "EMAIL" for every e-mail address; for a
// telephone number "TEL" and its TYPE values in capitals and in order,
// without PREF and VOICE (a number without VOICE is a voice number too, as
// the address books read it). Fields of other groups (a pager, a company's
// switchboard, a URL) belong to no member.
class CSlotGroupMaker {
public:
    explicit CSlotGroupMaker(const char* rawName) : m_name(Upper(rawName != nullptr ? rawName : "")) {}
    bool WantsTypes() const { return m_name == "TEL"; }
    void AddType(const char* value)
    {
        std::istringstream words(Upper(value != nullptr ? value : ""));
        for (std::string word; std::getline(words, word, ',');)
            if (!word.empty() && word != "PREF" && word != "VOICE")
                m_types.insert(word);
    }
    std::string Group() const
    {
        if (m_name == "EMAIL")
            return m_name;
        if (m_name != "TEL")
            return {};
        std::string group = m_name;
        for (const std::string& type : m_types)
            group += ' ' + type;
        return group;
    }

private:
    std::string m_name;
    std::set<std::string> m_types;
};

std::string SlotGroup(EVCardAttribute* attribute)
{
    CSlotGroupMaker maker(e_vcard_attribute_get_name(attribute));
    if (!maker.WantsTypes())
        return maker.Group();
    for (GList* param = e_vcard_attribute_get_params(attribute); param != nullptr; param = param->next) {
        auto* p = static_cast<EVCardAttributeParam*>(param->data);
        const char* paramName = e_vcard_attribute_param_get_name(p);
        if (paramName == nullptr || Upper(paramName) != "TYPE")
            continue;
        for (GList* value = e_vcard_attribute_param_get_values(p); value != nullptr; value = value->next)
            maker.AddType(static_cast<const char*>(value->data));
    }
    return maker.Group();
}

// The slot that a field carries: a member's (1, 2 or 3), 0 for a field that
// a save of its group left beside the members, -1 for a field without one.
int MarkedSlot(EVCardAttribute* attribute)
{
    GList* marked = e_vcard_attribute_get_param(attribute, kSlotName);
    return marked != nullptr && marked->data != nullptr ? std::atoi(static_cast<const char*>(marked->data)) : -1;
}

void MarkSlot(EVCardAttribute* attribute, int slot)
{
    e_vcard_attribute_remove_param(attribute, kSlotName);
    e_vcard_attribute_add_param_with_value(attribute, e_vcard_attribute_param_new(kSlotName),
                                           std::to_string(slot).c_str());
}

bool IsEmailMember(const CSlotMember& member)
{
    return std::strcmp(member.group, "EMAIL") == 0;
}

// A field of a card that may hold a member of kSlotMembers: its group
// (SlotGroup) and its mark (MarkedSlot).
struct CSlotCandidate {
    std::string group;
    int slot;
};

// Which of the candidates (the card's fields of a group, in their order)
// holds each member of kSlotMembers, as an index into them, or -1: a field
// marked with a slot holds the member of its group and slot (a field marked
// 0, or a second one with the same mark, holds none); then each field
// without a mark, in their order, holds the first member of its group still
// free.
std::array<int, kSlotCount> AssignSlots(const std::vector<CSlotCandidate>& candidates)
{
    std::array<int, kSlotCount> fields;
    fields.fill(-1);
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        const CSlotCandidate& candidate = candidates[index];
        if (candidate.slot < 0)
            continue;
        for (std::size_t at = 0; at < kSlotCount; ++at) {
            if (kSlotMembers[at].slot == candidate.slot && candidate.group == kSlotMembers[at].group) {
                if (fields[at] < 0)
                    fields[at] = static_cast<int>(index);
                break;
            }
        }
    }
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        const CSlotCandidate& candidate = candidates[index];
        if (candidate.slot >= 0)
            continue;
        for (std::size_t at = 0; at < kSlotCount; ++at) {
            if (fields[at] < 0 && candidate.group == kSlotMembers[at].group) {
                fields[at] = static_cast<int>(index);
                break;
            }
        }
    }
    return fields;
}

// The field that holds each member of kSlotMembers (AssignSlots), or none.
std::array<EVCardAttribute*, kSlotCount> SlotFields(EVCard* card)
{
    std::vector<EVCardAttribute*> attributes;
    std::vector<CSlotCandidate> candidates;
    for (GList* entry = e_vcard_get_attributes(card); entry != nullptr; entry = entry->next) {
        auto* attribute = static_cast<EVCardAttribute*>(entry->data);
        std::string group = SlotGroup(attribute);
        if (group.empty())
            continue;
        attributes.push_back(attribute);
        candidates.push_back({std::move(group), MarkedSlot(attribute)});
    }
    const std::array<int, kSlotCount> assigned = AssignSlots(candidates);
    std::array<EVCardAttribute*, kSlotCount> fields{};
    for (std::size_t at = 0; at < kSlotCount; ++at)
        if (assigned[at] >= 0)
            fields[at] = attributes[static_cast<std::size_t>(assigned[at])];
    return fields;
}

// Writes the telephone numbers (`email` false) or the e-mail addresses
// together, each member in its slot: the field that held a member keeps its
// place and parameters and gets the new value and the slot, or goes when
// the member is empty; a member without a field gets a new one. The fields
// of the group that hold no member are marked 0, so that none of them takes
// an empty member's place when the card is read again.
void WriteSlotGroup(EVCard* card, bool email, const std::function<std::string(const char*)>& value)
{
    const std::array<EVCardAttribute*, kSlotCount> fields = SlotFields(card);
    std::set<EVCardAttribute*> members;
    for (std::size_t at = 0; at < kSlotCount; ++at) {
        const CSlotMember& member = kSlotMembers[at];
        if (IsEmailMember(member) != email)
            continue;
        const std::string text = value(member.property);
        EVCardAttribute* field = fields[at];
        if (field != nullptr && text.empty()) {
            e_vcard_remove_attribute(card, field);
        } else if (field != nullptr) {
            e_vcard_attribute_remove_values(field);
            e_vcard_attribute_add_value(field, text.c_str());
            MarkSlot(field, member.slot);
            members.insert(field);
        } else if (!text.empty()) {
            field = e_vcard_attribute_new(nullptr, email ? EVC_EMAIL : EVC_TEL);
            if (member.types[0] != nullptr) {
                EVCardAttributeParam* type = e_vcard_attribute_param_new(EVC_TYPE);
                for (const char* name : member.types)
                    if (name != nullptr)
                        e_vcard_attribute_param_add_value(type, name);
                e_vcard_attribute_add_param(field, type);
            }
            MarkSlot(field, member.slot);
            e_vcard_append_attribute_with_value(card, field, text.c_str());
            members.insert(field);
        }
    }
    for (GList* entry = e_vcard_get_attributes(card); entry != nullptr; entry = entry->next) {
        auto* attribute = static_cast<EVCardAttribute*>(entry->data);
        if (members.count(attribute) != 0)
            continue;
        const std::string group = SlotGroup(attribute);
        if (group.empty() || (group == "EMAIL") != email)
            continue;
        for (const CSlotMember& member : kSlotMembers)
            if (group == member.group) {
                MarkSlot(attribute, 0);
                break;
            }
    }
}

constexpr const char* kWorkAddress[] = {"BusinessAddressStreet", "BusinessAddressPostalCode", "BusinessAddressCity",
                                        "BusinessAddressState", "BusinessAddressCountry"};

std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

// Replaces a text field of a data-server structure by a copy of `text`.
void ReplaceText(gchar*& field, const std::string& text)
{
    g_free(field);
    field = g_strdup(text.c_str());
}

std::string VCardValue(EVCard* card, const char* name)
{
    EVCardAttribute* attribute = e_vcard_get_attribute(card, name);
    if (attribute == nullptr)
        return {};
    gchar* value = e_vcard_attribute_get_value(attribute);
    std::string result = Text(value);
    g_free(value);
    return result;
}

void SetAttribute(EVCard* card, const std::string& name, const std::string& value)
{
    e_vcard_remove_attributes(card, nullptr, name.c_str());
    if (!value.empty())
        e_vcard_append_attribute_with_value(card, e_vcard_attribute_new(nullptr, name.c_str()), value.c_str());
}

// REV as written by calendar programs: "2024-05-01T10:15:00Z" or without
// separators.
COleDate ReadRevision(const std::string& text, const std::string& zone)
{
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    if (digits.size() < 14)
        return COleDate::Null();
    std::tm fields{};
    fields.tm_year = std::stoi(digits.substr(0, 4)) - 1900;
    fields.tm_mon = std::stoi(digits.substr(4, 2)) - 1;
    fields.tm_mday = std::stoi(digits.substr(6, 2));
    fields.tm_hour = std::stoi(digits.substr(8, 2));
    fields.tm_min = std::stoi(digits.substr(10, 2));
    fields.tm_sec = std::stoi(digits.substr(12, 2));
    return LocalOfInstant(timegm(&fields), zone);
}

std::string Revision(const COleDate& now)
{
    GPtr<ICalTime> utc(UtcNow(now));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", i_cal_time_get_year(utc.get()),
                  i_cal_time_get_month(utc.get()), i_cal_time_get_day(utc.get()), i_cal_time_get_hour(utc.get()),
                  i_cal_time_get_minute(utc.get()), i_cal_time_get_second(utc.get()));
    return text;
}

void ReadContact(const CPimKindInfo& kind, EContact* k, const std::string& localZone, CEdsItemData& item)
{
    EVCard* card = E_VCARD(k);
    item.uid = Text(static_cast<const char*>(e_contact_get_const(k, E_CONTACT_UID)));
    const auto set = [&](const char* property, std::string value) {
        item.values[kind.IndexOf(*kind.FindProperty(property))] = CVariant(std::move(value));
    };
    if (auto* name = static_cast<EContactName*>(e_contact_get(k, E_CONTACT_NAME))) {
        set("FirstName", Text(name->given));
        set("LastName", Text(name->family));
        set("Title", Text(name->prefixes));
        e_contact_name_free(name);
    }
    for (const CContactField& field : kContactFields)
        set(field.property, Text(static_cast<const char*>(e_contact_get_const(k, field.field))));
    // Telephone numbers and e-mail addresses in their slots.
    const std::array<EVCardAttribute*, kSlotCount> slotFields = SlotFields(card);
    for (std::size_t at = 0; at < kSlotCount; ++at) {
        if (slotFields[at] == nullptr)
            continue;
        gchar* value = e_vcard_attribute_get_value(slotFields[at]);
        set(kSlotMembers[at].property, Text(value));
        g_free(value);
    }
    if (auto* home = static_cast<EContactAddress*>(e_contact_get(k, E_CONTACT_ADDRESS_HOME))) {
        set("HomeAddress", Text(home->street));
        e_contact_address_free(home);
    }
    if (auto* work = static_cast<EContactAddress*>(e_contact_get(k, E_CONTACT_ADDRESS_WORK))) {
        set("BusinessAddressStreet", Text(work->street));
        set("BusinessAddressPostalCode", Text(work->code));
        set("BusinessAddressCity", Text(work->locality));
        set("BusinessAddressState", Text(work->region));
        set("BusinessAddressCountry", Text(work->country));
        e_contact_address_free(work);
    }
    item.lastModificationTime =
        ReadRevision(Text(static_cast<const char*>(e_contact_get_const(k, E_CONTACT_REV))), localZone);
    {
        std::istringstream words(DecodeValue(VCardValue(card, kCrLfName)));
        for (std::string word; words >> word;)
            if (const CPimPropertyDef* property = kind.FindProperty(word)) {
                CVariant& value = item.values[kind.IndexOf(*property)];
                value = CVariant(Replace(Replace(value.ToText(), "\r\n", "\n"), "\n", "\r\n"));
            }
    }
    for (GList* entry = e_vcard_get_attributes(card); entry != nullptr; entry = entry->next) {
        auto* attribute = static_cast<EVCardAttribute*>(entry->data);
        const char* rawName = e_vcard_attribute_get_name(attribute);
        if (rawName == nullptr)
            continue;
        const std::string name = Upper(rawName);
        if (name.rfind("X-TARNWEL-", 0) != 0)
            continue;
        gchar* raw = e_vcard_attribute_get_value(attribute);
        const std::string value = DecodeValue(Text(raw));
        g_free(raw);
        if (name == kClassName)
            item.messageClass = value;
        else if (name == kOrderName)
            item.order = std::atof(value.c_str());
        else if (name.rfind(kUserPrefix, 0) == 0)
            item.userValues[name.substr(std::strlen(kUserPrefix))] = {std::string(rawName).substr(std::strlen(kUserPrefix)), value};
    }
}

// --- vCard text read directly ----------------------------------------------
//
// The address book's library parses a card character by character, under a
// lock that every thread of the process shares, and makes an object for
// each field, parameter and value: for a folder of thousands of contacts
// that was most of a scan's time. A card whose text keeps to the plain
// forms that the library itself writes (UTF-8, one card, vCard 3.0,
// parameters NAME=VALUE[,VALUE], the escapes \n \\ \; \,) is read here from
// its text, to the values that ReadContact reads; any other card is left to
// the library (ReadPlainCard or ReadPlainContact answers false).

struct CCardParam {
    std::string name;
    std::vector<std::string> values;
};

struct CCardField {
    std::string name;  // as written, without its group
    std::vector<CCardParam> params;
    std::vector<std::string> values;  // split at each ";" that is no escape
};

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t at = 0; at < a.size(); ++at)
        if (AsciiLower(a[at]) != AsciiLower(b[at]))
            return false;
    return true;
}

bool IsNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// The values of a field's text after its ":", unescaped; false for an
// escape that the plain reading leaves to the library.
bool ReadPlainValues(std::string_view text, std::vector<std::string>& values)
{
    values.emplace_back();
    for (std::size_t at = 0; at < text.size(); ++at) {
        // The plain run up to the next separator or escape at once.
        const std::size_t special = text.find_first_of(";\\", at);
        values.back().append(text.substr(at, special == std::string_view::npos ? special : special - at));
        if (special == std::string_view::npos)
            break;
        at = special;
        if (text[at] == ';') {
            values.emplace_back();
        } else {
            if (++at == text.size())
                return false;
            switch (text[at]) {
            case 'n':
            case 'N':
                values.back() += '\n';
                break;
            case '\\':
            case ';':
            case ',':
                values.back() += text[at];
                break;
            default:
                return false;
            }
        }
    }
    return true;
}

// Splits `text` at each `separator` outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '"') {
            quoted = !quoted;
        } else if (!quoted && text[at] == separator) {
            parts.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

// One unfolded line of a card as a field; false for anything that the
// plain reading leaves to the library. Parameter values may be quoted (the
// data server adds some so) where this reading needs none of them: the
// values of TYPE and of the slot mark are read, and must be plain.
bool ReadPlainField(std::string_view line, CCardField& field)
{
    std::size_t colon = std::string_view::npos;
    bool quoted = false;
    for (std::size_t at = 0; at < line.size() && colon == std::string_view::npos; ++at) {
        if (line[at] == '\\')
            return false;
        if (line[at] == '"')
            quoted = !quoted;
        else if (!quoted && line[at] == ':')
            colon = at;
    }
    if (colon == std::string_view::npos)
        return false;
    const std::vector<std::string_view> parts = SplitOutsideQuotes(line.substr(0, colon), ';');
    std::string_view name = parts[0];
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);  // the group
    if (name.empty() || std::find_if_not(name.begin(), name.end(), IsNameCharacter) != name.end())
        return false;
    field.name.assign(name);
    for (std::size_t index = 1; index < parts.size(); ++index) {
        const std::string_view param = parts[index];
        const std::size_t equals = param.find('=');
        if (equals == std::string_view::npos || equals == 0)
            return false;
        const std::string_view paramName = param.substr(0, equals);
        if (std::find_if_not(paramName.begin(), paramName.end(), IsNameCharacter) != paramName.end() ||
            EqualsNoCase(paramName, "ENCODING") || EqualsNoCase(paramName, "CHARSET"))
            return false;
        const bool read = EqualsNoCase(paramName, "TYPE") || EqualsNoCase(paramName, kSlotName);
        CCardParam& added = field.params.emplace_back();
        added.name.assign(paramName);
        for (std::string_view value : SplitOutsideQuotes(param.substr(equals + 1), ',')) {
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"' && !read)
                value = value.substr(1, value.size() - 2);
            if (value.empty() || value.find('"') != std::string_view::npos)
                return false;
            added.values.emplace_back(value);
        }
    }
    return ReadPlainValues(line.substr(colon + 1), field.values);
}

// The fields of a card's text, in their order; false when the text is not
// one plain vCard 3.0.
bool ReadPlainCard(std::string_view text, std::vector<CCardField>& fields)
{
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return false;
    bool begun = false, ended = false, version = false;
    std::string line;
    for (std::size_t at = 0; at < text.size();) {
        // One line, its folds (a line end and a blank or tab) undone.
        line.clear();
        for (;;) {
            const std::size_t end = text.find_first_of("\r\n", at);
            if (end == std::string_view::npos) {
                line.append(text.substr(at));
                at = text.size();
                break;
            }
            line.append(text.substr(at, end - at));
            std::size_t next = end + 1;
            if (text[end] == '\r') {
                if (next == text.size() || text[next] != '\n')
                    return false;
                ++next;
            }
            at = next;
            if (next < text.size() && (text[next] == ' ' || text[next] == '\t'))
                ++at;
            else
                break;
        }
        if (ended) {
            if (!line.empty())
                return false;
            continue;
        }
        CCardField field;
        if (line.empty() || !ReadPlainField(line, field))
            return false;
        const bool single = field.params.empty() && field.values.size() == 1;
        if (EqualsNoCase(field.name, "BEGIN")) {
            if (begun || !single || !EqualsNoCase(field.values[0], "VCARD"))
                return false;
            begun = true;
        } else if (!begun) {
            return false;
        } else if (EqualsNoCase(field.name, "END")) {
            if (!single || !EqualsNoCase(field.values[0], "VCARD"))
                return false;
            ended = true;
        } else {
            if (EqualsNoCase(field.name, "VERSION")) {
                if (version || !single || field.values[0] != "3.0")
                    return false;
                version = true;
            }
            fields.push_back(std::move(field));
        }
    }
    return ended && version;
}

const CCardField* FirstField(const std::vector<CCardField>& fields, std::string_view name)
{
    for (const CCardField& field : fields)
        if (EqualsNoCase(field.name, name))
            return &field;
    return nullptr;
}

const CCardParam* FirstParam(const CCardField& field, std::string_view name)
{
    for (const CCardParam& param : field.params)
        if (EqualsNoCase(param.name, name))
            return &param;
    return nullptr;
}

bool HasType(const CCardField& field, std::string_view type)
{
    for (const CCardParam& param : field.params)
        if (EqualsNoCase(param.name, "TYPE"))
            for (const std::string& value : param.values)
                if (EqualsNoCase(value, type))
                    return true;
    return false;
}

// The value of a field of one value ("" for none); false for a field of
// several, which the library reads.
bool SingleValue(const CCardField* field, std::string& value)
{
    if (field == nullptr) {
        value.clear();
        return true;
    }
    if (field->values.size() != 1)
        return false;
    value = field->values[0];
    return true;
}

// The value at `index` of a field of several ("" where it has none).
std::string ValueAt(const CCardField& field, std::size_t index)
{
    return index < field.values.size() ? field.values[index] : std::string();
}

// Where the library finds a member of kContactFields: the field's name and
// the index of its value (-1: the field's only value). False for a field
// that this reading does not know.
bool PlainContactField(EContactField field, const char*& name, int& index)
{
    switch (field) {
    case E_CONTACT_TITLE:
        name = "TITLE";
        index = -1;
        return true;
    case E_CONTACT_ORG:
        name = "ORG";
        index = 0;
        return true;
    case E_CONTACT_ORG_UNIT:
        name = "ORG";
        index = 1;
        return true;
    case E_CONTACT_NOTE:
        name = "NOTE";
        index = -1;
        return true;
    case E_CONTACT_HOMEPAGE_URL:
        name = "URL";
        index = -1;
        return true;
    default:
        return false;
    }
}

// ReadContact of a card's fields (ReadPlainCard); false where a value is
// left to the library.
bool ReadPlainContact(const CPimKindInfo& kind, const std::vector<CCardField>& fields, const std::string& localZone,
                      CEdsItemData& item)
{
    const auto set = [&](const char* property, std::string value) {
        item.values[kind.IndexOf(*kind.FindProperty(property))] = CVariant(std::move(value));
    };
    if (!SingleValue(FirstField(fields, "UID"), item.uid))
        return false;
    if (const CCardField* name = FirstField(fields, "N")) {
        set("FirstName", ValueAt(*name, 1));
        set("LastName", ValueAt(*name, 0));
        set("Title", ValueAt(*name, 3));
    }
    for (const CContactField& contactField : kContactFields) {
        const char* name = nullptr;
        int index = 0;
        if (!PlainContactField(contactField.field, name, index))
            return false;
        const CCardField* field = FirstField(fields, name);
        std::string value;
        if (index >= 0 && field != nullptr)
            value = ValueAt(*field, static_cast<std::size_t>(index));
        else if (!SingleValue(field, value))
            return false;
        set(contactField.property, std::move(value));
    }
    // Telephone numbers and e-mail addresses in their slots.
    std::vector<const CCardField*> slotted;
    std::vector<CSlotCandidate> candidates;
    for (const CCardField& field : fields) {
        CSlotGroupMaker maker(field.name.c_str());
        if (maker.WantsTypes())
            for (const CCardParam& param : field.params)
                if (EqualsNoCase(param.name, "TYPE"))
                    for (const std::string& value : param.values)
                        maker.AddType(value.c_str());
        std::string group = maker.Group();
        if (group.empty())
            continue;
        const CCardParam* mark = FirstParam(field, kSlotName);
        slotted.push_back(&field);
        candidates.push_back({std::move(group), mark != nullptr ? std::atoi(mark->values[0].c_str()) : -1});
    }
    const std::array<int, kSlotCount> assigned = AssignSlots(candidates);
    for (std::size_t at = 0; at < kSlotCount; ++at) {
        if (assigned[at] < 0)
            continue;
        std::string value;
        if (!SingleValue(slotted[static_cast<std::size_t>(assigned[at])], value))
            return false;
        set(kSlotMembers[at].property, std::move(value));
    }
    const CCardField* home = nullptr;
    const CCardField* work = nullptr;
    for (const CCardField& field : fields) {
        if (!EqualsNoCase(field.name, "ADR"))
            continue;
        if (home == nullptr && HasType(field, "HOME"))
            home = &field;
        if (work == nullptr && HasType(field, "WORK"))
            work = &field;
    }
    if (home != nullptr)
        set("HomeAddress", ValueAt(*home, 2));
    if (work != nullptr) {
        set("BusinessAddressStreet", ValueAt(*work, 2));
        set("BusinessAddressPostalCode", ValueAt(*work, 5));
        set("BusinessAddressCity", ValueAt(*work, 3));
        set("BusinessAddressState", ValueAt(*work, 4));
        set("BusinessAddressCountry", ValueAt(*work, 6));
    }
    std::string revision;
    if (!SingleValue(FirstField(fields, "REV"), revision))
        return false;
    item.lastModificationTime = ReadRevision(revision, localZone);
    std::string crlf;
    if (!SingleValue(FirstField(fields, kCrLfName), crlf))
        return false;
    {
        std::istringstream words(DecodeValue(crlf));
        for (std::string word; words >> word;)
            if (const CPimPropertyDef* property = kind.FindProperty(word)) {
                CVariant& value = item.values[kind.IndexOf(*property)];
                value = CVariant(Replace(Replace(value.ToText(), "\r\n", "\n"), "\n", "\r\n"));
            }
    }
    for (const CCardField& field : fields) {
        if (field.name.size() < 10 || !EqualsNoCase(std::string_view(field.name).substr(0, 10), "X-TARNWEL-"))
            continue;
        std::string raw;
        if (!SingleValue(&field, raw))
            return false;
        const std::string name = Upper(field.name);
        const std::string value = DecodeValue(raw);
        if (name == kClassName)
            item.messageClass = value;
        else if (name == kOrderName)
            item.order = std::atof(value.c_str());
        else if (name.rfind(kUserPrefix, 0) == 0)
            item.userValues[name.substr(std::strlen(kUserPrefix))] = {field.name.substr(std::strlen(kUserPrefix)),
                                                                      value};
    }
    return true;
}

std::string WriteContact(const CPimKindInfo& kind, const std::string& base, const CEdsItemData& item,
                         const std::vector<bool>& changed, const COleDate& now)
{
    GPtr<EContact> contact(base.empty() ? e_contact_new() : e_contact_new_from_vcard(base.c_str()));
    EContact* k = contact.get();
    EVCard* card = E_VCARD(k);
    const auto index = [&](const char* name) { return kind.IndexOf(*kind.FindProperty(name)); };
    const auto was = [&](const char* name) { return changed[index(name)]; };
    // vCard text keeps LF only: the members whose line ends were CR LF are
    // listed, so the CR comes back when they are read.
    std::set<std::string> crlf;
    {
        std::istringstream words(DecodeValue(VCardValue(card, kCrLfName)));
        for (std::string word; words >> word;)
            crlf.insert(word);
    }
    for (std::size_t at = 0; at < kind.properties.size(); ++at) {
        if (!changed[at])
            continue;
        if (item.values[at].ToText().find("\r\n") != std::string::npos)
            crlf.insert(kind.properties[at].name);
        else
            crlf.erase(kind.properties[at].name);
    }
    std::string crlfList;
    for (const std::string& name : crlf)
        crlfList += (crlfList.empty() ? "" : " ") + name;
    SetAttribute(card, kCrLfName, crlfList);
    const auto value = [&](const char* name) { return Replace(item.values[index(name)].ToText(), "\r\n", "\n"); };
    const auto orNull = [](const std::string& text) -> const char* { return text.empty() ? nullptr : text.c_str(); };
    if (base.empty()) {
        e_contact_set(k, E_CONTACT_UID, item.uid.c_str());
        SetAttribute(card, kOrderName, std::to_string(static_cast<long long>(item.order)));
    }
    if (was("FirstName") || was("LastName") || was("Title")) {
        auto* name = static_cast<EContactName*>(e_contact_get(k, E_CONTACT_NAME));
        if (name == nullptr)
            name = e_contact_name_new();
        ReplaceText(name->given, value("FirstName"));
        ReplaceText(name->family, value("LastName"));
        ReplaceText(name->prefixes, value("Title"));
        e_contact_set(k, E_CONTACT_NAME, name);
        e_contact_name_free(name);
    }
    if (was("FirstName") || was("LastName") || was("CompanyName") || was("Email1Address")) {
        // The name that address books show: the person's name, else the
        // company's, else the address.
        std::string full = value("FirstName");
        if (!value("LastName").empty())
            full += (full.empty() ? "" : " ") + value("LastName");
        if (full.empty())
            full = !value("CompanyName").empty() ? value("CompanyName") : value("Email1Address");
        e_contact_set(k, E_CONTACT_FULL_NAME, full.c_str());
    }
    for (const CContactField& field : kContactFields)
        if (was(field.property))
            e_contact_set(k, field.field, orNull(value(field.property)));
    // The telephone numbers are written together, and so are the e-mail
    // addresses (WriteSlotGroup).
    for (const bool email : {false, true}) {
        bool changedGroup = false;
        for (const CSlotMember& member : kSlotMembers)
            changedGroup = changedGroup || (IsEmailMember(member) == email && was(member.property));
        if (changedGroup)
            WriteSlotGroup(card, email, value);
    }
    if (was("HomeAddress")) {
        auto* home = static_cast<EContactAddress*>(e_contact_get(k, E_CONTACT_ADDRESS_HOME));
        if (home == nullptr)
            home = e_contact_address_new();
        ReplaceText(home->street, value("HomeAddress"));
        const bool empty = value("HomeAddress").empty() && Text(home->locality).empty() && Text(home->code).empty();
        e_contact_set(k, E_CONTACT_ADDRESS_HOME, empty ? nullptr : home);
        e_contact_address_free(home);
    }
    bool workChanged = false;
    for (const char* part : kWorkAddress)
        workChanged = workChanged || was(part);
    if (workChanged) {
        auto* work = static_cast<EContactAddress*>(e_contact_get(k, E_CONTACT_ADDRESS_WORK));
        if (work == nullptr)
            work = e_contact_address_new();
        ReplaceText(work->street, value("BusinessAddressStreet"));
        ReplaceText(work->code, value("BusinessAddressPostalCode"));
        ReplaceText(work->locality, value("BusinessAddressCity"));
        ReplaceText(work->region, value("BusinessAddressState"));
        ReplaceText(work->country, value("BusinessAddressCountry"));
        bool empty = true;
        for (const char* part : kWorkAddress)
            empty = empty && value(part).empty();
        e_contact_set(k, E_CONTACT_ADDRESS_WORK, empty ? nullptr : work);
        e_contact_address_free(work);
    }
    SetAttribute(card, kClassName, item.messageClass == kind.baseClass ? std::string() : EncodeValue(item.messageClass));
    for (const auto& [upper, entry] : item.userValues)
        SetAttribute(card, kUserPrefix + entry.first, EncodeValue(entry.second));
    e_contact_set(k, E_CONTACT_REV, Revision(now).c_str());
    gchar* text = e_vcard_to_string(card, EVC_FORMAT_VCARD_30);
    std::string result = text;
    g_free(text);
    return result;
}

} // namespace

std::shared_ptr<GObject> EdsParseItem(const CPimKindInfo& kind, const std::string& text)
{
    if (kind.kind == PimKind::contact) {
        EContact* contact = e_contact_new_from_vcard(text.c_str());
        if (contact == nullptr)
            throw CComError(com_codes::kFail, "The data server sent a contact that is no vCard");
        return std::shared_ptr<GObject>(G_OBJECT(contact), g_object_unref);
    }
    return std::shared_ptr<GObject>(G_OBJECT(ParseComponent(text, ComponentKind(kind)).release()), g_object_unref);
}

void EdsReadItem(const CPimKindInfo& kind, const std::string& text, const std::string& zone, CEdsItemData& item)
{
    EdsReadItem(kind, text, zone, zone, item);
}

namespace {

// The values of an item before it is read: the kind's first values.
void ResetItem(const CPimKindInfo& kind, CEdsItemData& item)
{
    item.values.clear();
    for (const CPimPropertyDef& property : kind.properties)
        item.values.push_back(property.initial);
    item.userValues.clear();
    item.messageClass.clear();
    item.rid.clear();
    item.isRecurring = false;
    item.order = 0;
    item.lastModificationTime = COleDate::Null();
}

} // namespace

void EdsReadItem(const CPimKindInfo& kind, const std::string& text, const std::string& zone,
                 const std::string& localZone, CEdsItemData& item)
{
    if (kind.kind == PimKind::contact) {
        std::vector<CCardField> fields;
        if (ReadPlainCard(text, fields)) {
            ResetItem(kind, item);
            if (ReadPlainContact(kind, fields, localZone, item)) {
                if (item.messageClass.empty())
                    item.messageClass = kind.baseClass;
                return;
            }
        }
    }
    EdsReadParsedItem(kind, EdsParseItem(kind, text).get(), zone, localZone, item);
}

bool EdsReadsCardFromText(const std::string& text)
{
    const CPimKindInfo& kind = PimKindInfo(PimKind::contact);
    std::vector<CCardField> fields;
    CEdsItemData item;
    ResetItem(kind, item);
    return ReadPlainCard(text, fields) && ReadPlainContact(kind, fields, "UTC", item);
}

void EdsReadParsedItem(const CPimKindInfo& kind, GObject* parsed, const std::string& zone, const std::string& localZone,
                       CEdsItemData& item)
{
    ResetItem(kind, item);
    if (kind.kind == PimKind::contact)
        ReadContact(kind, E_CONTACT(parsed), localZone, item);
    else
        ReadCalendar(kind, I_CAL_COMPONENT(parsed), zone, localZone, item);
    if (item.messageClass.empty())
        item.messageClass = kind.baseClass;
}

COleDate EdsWrittenModificationTime(const CPimKindInfo& kind, const COleDate& now, const std::string& localZone)
{
    // What ReadContact makes of the REV that WriteContact writes, and
    // ReadCalendar of the LAST-MODIFIED of WriteCalendar.
    if (kind.kind == PimKind::contact)
        return ReadRevision(Revision(now), localZone);
    GPtr<ICalTime> stamp(UtcNow(now));
    return LocalOfInstant(
        static_cast<time_t>(i_cal_time_as_timet_with_zone(stamp.get(), i_cal_timezone_get_utc_timezone())), localZone);
}

std::string EdsWriteItem(const CPimKindInfo& kind, const std::string& base, const CEdsItemData& item,
                         const std::vector<bool>& changed, const std::string& zone, const COleDate& now)
{
    if (kind.kind == PimKind::contact)
        return WriteContact(kind, base, item, changed, now);
    return WriteCalendar(kind, base, item, changed, zone, now);
}

std::string EdsEntryIdOfUid(const std::string& uid)
{
    std::string out;
    for (const char c : uid) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string EdsUidOfEntryId(const std::string& entryId)
{
    return DecodeValue(entryId);
}

} // namespace tarnwel
