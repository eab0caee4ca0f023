// What one computer shares with the others, and how a copy from another computer is merged in.
// Pure functions over AppData.
#pragma once

#include <cstdint>
#include <limits>

#include "storage/app_data.h"

namespace velmot::storage {

// The shared form of `data`: media normalised, only TV episodes and audiobooks kept, and their
// file, cover and poster paths removed (they name files on this computer). Events, tombstones,
// settings and timestamps are copied unchanged.
AppData cloud_view(const AppData& data);

// Merges one remote document, already in cloud-view form, into `local`; true when anything in
// `local` changed. The newer record wins by its time; between events of equal time the one with
// the greater content digest wins, so that every computer keeps the same; other equal times keep
// the local one; media
// keep their local paths; a tombstone removes every event not newer than itself and is not kept
// beside a newer one; two copies of an event whose alarm times agree keep the acknowledgement and
// the later snooze of either (event_answers.h), whichever wins; settings come with their own time
// (clamped to the ranges the program offers); the document time only grows. Merging the same
// document again changes nothing.
// Marks, events, the settings and the document time stamped after `trusted` (trusted_until of
// this computer's clock, stamp_trust.h) are held back, left out until this clock reaches them, so
// a mark from a clock far ahead deletes nothing here; a held-back event still gives its answers to
// the local copy whose alarm times agree. Only an event that is new here (no copy, no mark) is
// taken at once, stamped at the bound: an extra event harms nothing, and the author's copy
// replaces it once believed. Holding back rather than lowering every stamp keeps the records as
// their authors wrote them, so all computers reach the same copy, and a pull that finds only such
// records changes nothing and writes nothing.
bool merge_remote_state(AppData& local, const AppData& remote,
                        std::uint64_t trusted = std::numeric_limits<std::uint64_t>::max());

}  // namespace velmot::storage
