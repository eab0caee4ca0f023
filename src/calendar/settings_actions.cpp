/*
 * Carries out what the settings dialog asks for: filling its fields from the credential vault,
 * saving edited links and requesting a sync. Saving runs in a fixed order: trim, trace, validate
 * both links, read the old links, store the new ones, then clear the events of the sources whose
 * link changed. The old links must be read before the store, since the comparison with them
 * decides what is cleared. Warnings and status go into the shared state under its lock, and a null
 * or poisoned state skips those writes without stopping the save or the sync request.
 */
#include "calendar/settings_actions.h"

#include <cstdio>

#include "calendar/apply_feed_events.h"
#include "calendar/feed/feed_url.h"
#include "calendar/feed/kept_feeds.h"
#include "calendar/feed/fetch_trace.h"
#include "os/text.h"

namespace velmot::calendar {

namespace {

using feed::CredentialsState;
using feed::trace;

struct StoredLinks {
  std::optional<std::string> outlook;
  std::optional<std::string> google;
};

// An unreadable vault counts as holding no links, so a save can replace it; any link typed then
// compares as changed.
StoredLinks stored_links_for_save(const SettingsServices& services) {
  feed::LoadedCredentials loaded = services.load_credentials();
  if (loaded.state == CredentialsState::unreadable) {
    trace("settings: replacing unreadable DPAPI vault: " + loaded.error);
    return {};
  }
  if (loaded.state == CredentialsState::not_configured) return {};
  return {std::move(loaded.credentials.outlook_ics_url), std::move(loaded.credentials.google_ics_url)};
}

// An empty field with nothing stored is unchanged. Clearing a stored link, or typing one where
// none was stored, is a change, as is any difference in the text, even in letter case.
bool changed(const std::string& text, const std::optional<std::string>& stored) {
  if (text.empty() && !stored) return false;
  return !(stored && *stored == text);
}

std::optional<std::string> link_or_none(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

const char* flag(bool value) { return value ? "true" : "false"; }

}  // namespace

// Takes the lock itself, which is why save_settings assigns the warning directly while it already
// holds the lock.
void set_warning(shared_state::SharedStateLock* state, const std::string& text) {
  if (!state) return;
  auto shared = state->lock();
  if (!shared.poisoned()) shared->warning = text;
}

DialogLinks links_for_new_dialog(shared_state::SharedStateLock* state, const SettingsServices& services) {
  const feed::LoadedCredentials loaded = services.load_credentials();
  if (loaded.state == CredentialsState::unreadable) {
    set_warning(state,
                "Protected calendar settings could not be read. Re-enter both feed links and save to replace them.");
    services.request_repaint();
    return {};
  }
  if (loaded.state == CredentialsState::not_configured) return {};
  return {loaded.credentials.outlook_ics_url.value_or(""), loaded.credentials.google_ics_url.value_or("")};
}

std::string edit_values_trace(std::string_view outlook, std::string_view google) {
  std::size_t chars = 0;
  std::string prefix_codes;
  // The loop has no increment of its own: decode_utf8 moves `pos` past each character, so `chars`
  // counts code points, not bytes.
  for (std::size_t pos = 0; pos < outlook.size();) {
    const char32_t cp = os::decode_utf8(outlook, pos);
    if (chars < 8) {
      char code[16];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(cp));
      if (!prefix_codes.empty()) prefix_codes += ' ';
      prefix_codes += code;
    }
    ++chars;
  }
  const bool begins_https = outlook.size() >= 8 && os::ascii_lower(outlook.substr(0, 8)) == "https://";
  return std::string("settings: edit values read; outlook URL present=") + flag(!outlook.empty()) +
         ", chars=" + std::to_string(chars) + ", begins_https=" + flag(begins_https) +
         ", prefix_codes=" + prefix_codes + ", google URL present=" + flag(!google.empty());
}

bool save_settings(std::string_view outlook_text, std::string_view google_text, shared_state::SharedStateLock* state,
                   const SettingsServices& services) {
  const std::string outlook(os::trim_white_space(outlook_text));
  const std::string google(os::trim_white_space(google_text));
  trace(edit_values_trace(outlook, google));

  // Both links are checked before anything is stored, so a bad Google link also keeps a good
  // Outlook link from being saved.
  const std::pair<const char*, const std::string*> fields[] = {{"Outlook", &outlook}, {"Google Calendar", &google}};
  for (const auto& [name, text] : fields) {
    if (text->empty()) continue;  // disconnected
    if (Result<feed::HttpsEndpoint> parsed = feed::parse_feed_url(*text); !parsed) {
      trace(std::string("settings: ") + name + " feed URL rejected: " + parsed.error().text);
      set_warning(state, std::string(name) + ": " + parsed.error().text);
      services.request_repaint();
      return false;
    }
  }

  const StoredLinks stored = stored_links_for_save(services);
  const bool outlook_changed = changed(outlook, stored.outlook);
  const bool google_changed = changed(google, stored.google);

  if (Status saved = services.save_credentials(link_or_none(outlook), link_or_none(google), services.now_ms());
      !saved) {
    set_warning(state, "Could not save protected calendar settings: " + saved.error().text);
    services.request_repaint();
    return false;
  }

  // The links are already stored here, so a failure below is only reported and the save still
  // returns true.
  if (state) {
    auto shared = state->lock();
    if (!shared.poisoned()) {
      const std::pair<bool, storage::CalendarSource> clears[] = {{outlook_changed, storage::CalendarSource::outlook},
                                                                 {google_changed, storage::CalendarSource::google}};
      for (const auto& [clear, source] : clears) {
        if (!clear) continue;
        // Applying an empty list of events for the source takes the old link's events out of the
        // store.
        if (Status applied = apply_feed_events(shared->store, source, {}); !applied) {
          shared->warning = applied.error().text;
        }
        // What was kept of the old link's answers must not make the new link's look unchanged.
        shared->changed_feed_links.insert(source);
        if (Status forgotten = feed::forget_kept_feed(feed::kept_feeds_path(shared->store.state_path), source);
            !forgotten) {
          trace("settings: feed validators not dropped: " + forgotten.error().text);
        }
      }
      shared->calendar_status = "Calendar settings saved · syncing";
    }
  }
  // Requested after the lock is released and the old events are cleared, and even when no link
  // changed.
  services.request_sync();
  services.request_repaint();
  return true;
}

void sync_now(shared_state::SharedStateLock* state, const SettingsServices& services) {
  services.request_sync();
  if (state) {
    auto shared = state->lock();
    if (!shared.poisoned()) shared->calendar_status = "Manual calendar sync requested";
  }
  services.request_repaint();
}

}  // namespace velmot::calendar
