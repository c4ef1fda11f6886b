#pragma once
// Conversions between local wall time (the machine's current zone, its
// daylight-saving rule for that date) and UTC, for dates that stand for an
// instant.

#include "platform/base/OleDate.h"

namespace tarnwel {

// The current instant, as a UTC date, to the second.
COleDate UtcNow();
// The local wall time of a UTC date; a date out of the machine's range stays
// as it is.
COleDate LocalOfUtc(const COleDate& utc);
// The UTC date of a local wall time; a time that a daylight-saving change
// skips or repeats takes the zone's own choice. Out of range: unchanged.
COleDate UtcOfLocal(const COleDate& local);

} // namespace tarnwel
