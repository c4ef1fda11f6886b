#include "platform/base/LocalTime.h"

#include <ctime>

namespace tarnwel {
namespace {

constexpr double kSecondsPerDay = 86400.0;

bool ToTm(const COleDate& date, std::tm& fields)
{
    COleDate::Fields parts;
    if (!date.IsValid() || !date.GetFields(parts))
        return false;
    fields = {};
    fields.tm_year = parts.year - 1900;
    fields.tm_mon = parts.month - 1;
    fields.tm_mday = parts.day;
    fields.tm_hour = parts.hour;
    fields.tm_min = parts.minute;
    fields.tm_sec = parts.second;
    fields.tm_isdst = -1;
    return true;
}

} // namespace

COleDate UtcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return COleDate::FromFields(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

COleDate LocalOfUtc(const COleDate& utc)
{
    std::tm fields{};
    if (!ToTm(utc, fields))
        return utc;
    const std::time_t instant = timegm(&fields);
    std::tm local{};
    if (instant == static_cast<std::time_t>(-1) || localtime_r(&instant, &local) == nullptr)
        return utc;
    return utc.AddDays(static_cast<double>(local.tm_gmtoff) / kSecondsPerDay);
}

COleDate UtcOfLocal(const COleDate& local)
{
    std::tm fields{};
    if (!ToTm(local, fields))
        return local;
    std::tm asUtc = fields;
    const std::time_t instant = std::mktime(&fields);
    if (instant == static_cast<std::time_t>(-1))
        return local;
    const std::time_t wall = timegm(&asUtc);
    return local.AddDays(-static_cast<double>(wall - instant) / kSecondsPerDay);
}

} // namespace tarnwel
