// What one computer shares with the others, and how a copy from another computer is merged in.
// Pure functions over AppData.
#pragma once

#include "storage/app_data.h"

namespace velmot::storage {

// The shared form of `data`: media normalised, only TV episodes and audiobooks kept, and their
// file, cover and poster paths removed (they name files on this computer). Events, tombstones,
// settings and timestamps are copied unchanged.
AppData cloud_view(const AppData& data);

// Merges one remote document, already in cloud-view form, into `local`; true when anything in
// `local` changed. The newer record wins by its time and equal times keep the local one; media
// keep their local paths; a tombstone removes every event not newer than itself and is not kept
// beside a newer one; two copies of an event whose alarm times agree keep the acknowledgement and
// the later snooze of either (event_answers.h), whichever wins; settings come with their own time
// (clamped to the ranges the program offers); the document time only grows. Merging the same
// document again changes nothing.
bool merge_remote_state(AppData& local, const AppData& remote);

}  // namespace velmot::storage
