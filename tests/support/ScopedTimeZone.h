#pragma once
// Makes a zone the process's time zone while the object lives (TZ, read
// again by the C runtime and by MachineTimeZone), then puts the former one
// back.

#include "platform/base/TimeZone.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tarnwel::test {

// POSIX rules, so that no zone database is needed.
inline constexpr const char* kBerlinZone = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* kNewYorkZone = "EST5EDT,M3.2.0,M11.1.0";
inline constexpr const char* kTokyoZone = "JST-9";

class CScopedTimeZone {
public:
    explicit CScopedTimeZone(const char* zone)
    {
        if (const char* former = std::getenv("TZ"))
            m_former = former;
        Use(zone);
    }
    ~CScopedTimeZone()
    {
        if (m_former)
            setenv("TZ", m_former->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        RefreshMachineTimeZone();
    }
    CScopedTimeZone(const CScopedTimeZone&) = delete;
    CScopedTimeZone& operator=(const CScopedTimeZone&) = delete;

    // Moves the machine to another zone, as a change in the desktop's settings does.
    static void Use(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
        RefreshMachineTimeZone();
    }

private:
    std::optional<std::string> m_former;
};

} // namespace tarnwel::test
