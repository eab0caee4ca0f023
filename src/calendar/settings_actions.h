// What the calendar settings dialog does with its fields, apart from the Windows calls: the
// links shown when it opens, Save (trace without links, validation, the protected file, clearing
// the events of a changed feed and dropping what the sync worker kept of its answers, the
// status) and Sync now. `state` is null while global_state is
// not set. Runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/feed/credential_vault.h"
#include "os/result.h"
#include "shared_state/shared_state.h"

namespace velmot::calendar {

struct SettingsServices {
  std::function<feed::LoadedCredentials()> load_credentials;
  std::function<Status(const std::optional<std::string>&, const std::optional<std::string>&, std::uint64_t)>
      save_credentials;
  std::function<std::uint64_t()> now_ms;
  std::function<void()> request_sync;
  std::function<void()> request_repaint;
};

inline constexpr const char* kSettingsNotSaved =
    "Calendar settings were not saved. Check the URL format and the warning in Velmot.";
inline constexpr const char* kSettingsNotSavedCaption = "Calendar settings";

struct DialogLinks {
  std::string outlook;
  std::string google;
};

// The stored links for the fields of a new dialog; an unreadable file gives empty fields and the
// panel warning.
DialogLinks links_for_new_dialog(shared_state::SharedStateLock* state, const SettingsServices& services);

// "settings: edit values read; ..." for the trimmed field texts: presence, length and the code
// points of the first eight characters of the Outlook text, never more of a link.
std::string edit_values_trace(std::string_view outlook, std::string_view google);

// Save with the texts as read from the fields (trimmed here). True when the links were stored
// and a sync requested, so the dialog closes; false when nothing was stored and the user is to
// see the "not saved" message.
bool save_settings(std::string_view outlook_text, std::string_view google_text, shared_state::SharedStateLock* state,
                   const SettingsServices& services);

// Sync now: a sync with the stored links; nothing is saved.
void sync_now(shared_state::SharedStateLock* state, const SettingsServices& services);

// Sets the panel's warning unless `state` is null or poisoned.
void set_warning(shared_state::SharedStateLock* state, const std::string& text);

}  // namespace velmot::calendar
