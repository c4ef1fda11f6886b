#pragma once
// The file store keeps each item's LastModificationTime as an instant (UTC)
// and hands it out as the wall time of the machine's current zone, so that a
// change of zone moves every item's time with the clock instead of leaving
// it in the zone it was written in.

#include "platform/base/OleDate.h"

namespace tarnwel {

// The current instant, as a UTC date, to the second.
COleDate PimUtcNow();
// The local wall time (the current zone, its daylight-saving rule for that
// date) of a UTC date; a date out of the machine's range stays as it is.
COleDate PimLocalOfUtc(const COleDate& utc);
// The UTC date of a local wall time; a time that a daylight-saving change
// skips or repeats takes the zone's own choice. Out of range: unchanged.
COleDate PimUtcOfLocal(const COleDate& local);

} // namespace tarnwel
