/*
 * Checks how a state is cut down to what other computers may see, and how another computer's
 * document is merged into the local one. The builders put items with chosen time stamps into a
 * local and a remote AppData; the merge then changes the local one in place and returns whether
 * anything in it changed. Comparing whole states shows which copy won and that nothing else moved.
 * Fixed cases sit on or one millisecond beside a limit. Two seeded random runs at the end check
 * that a repeated merge has no effect and that two computers end up equal.
 */
#include "storage/cloud_merge.h"

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "storage/media_keys.h"

namespace velmot::storage {
namespace {

// The key is fixed, so two items built here claim the same map entry: episode(100, 1000) against
// episode(101, 2000) is a clash between two copies of one episode.
MediaProgress episode(std::uint64_t updated, std::uint64_t position = 1000) {
  MediaProgress m;
  m.key = "show:the office:s02e05";
  m.title = "The Office";
  m.episode = EpisodeInfoSerde{"The Office", 2, 5};
  m.position_ms = position;
  m.duration_ms = 1'300'000;
  m.updated_at_ms = updated;
  return m;
}

// Adds the three fields that belong to one computer. The item is taken by value, so a stored item
// with paths and its expected form without them can come from the same builder call.
MediaProgress with_paths(MediaProgress m) {
  m.file_path = "C:\\TV\\Office.S02E05.mkv";
  m.cover_path = "C:\\covers\\a.jpg";
  m.poster_path = "C:\\TV\\poster.jpg";
  return m;
}

// The stamp goes into the title: event("e1", 10) is "Standup 10". Comparing whole events therefore
// also catches a merge that takes the new time but keeps the old content.
CalendarEvent event(const std::string& id, std::uint64_t updated) {
  CalendarEvent e;
  e.id = id;
  e.title = "Standup " + std::to_string(updated);
  e.start_ms = 5'000'000;
  e.end_ms = 6'000'000;
  e.source = CalendarSource::outlook;
  e.updated_at_ms = updated;
  return e;
}

// Files an item under its own key or id, as the merge expects of events. A second put with the
// same key replaces the first.
void put(AppData& data, const MediaProgress& m) { data.media[m.key] = m; }
void put(AppData& data, const CalendarEvent& e) { data.calendar_events[e.id] = e; }

TEST(CloudView, SharesEpisodesAndAudiobooksWithoutLocalPaths) {
  AppData data;
  data.updated_at_ms = 77;
  data.settings_updated_at_ms = 66;
  data.alarm_lead_minutes = 30;
  put(data, with_paths(episode(10)));
  MediaProgress book = with_paths(episode(11));
  book.episode.reset();
  book.key = "audio:the hobbit:chapter 01";
  book.title = "The Hobbit";
  book.book_group = "The Hobbit";
  put(data, book);
  MediaProgress clip = with_paths(episode(12));
  clip.episode.reset();
  clip.key = hashed_file_key("file:clip.mkv");
  put(data, clip);
  MediaProgress old_clip = clip;
  old_clip.key = "file:holiday clip.mkv";  // not yet hashed: still a local video
  put(data, old_clip);
  // Episode 6 rather than 5 keeps the rebuilt key apart from that of the first item; both would
  // otherwise become show:the office:s02e05 and one would overwrite the other in the view.
  MediaProgress old_episode = with_paths(episode(13));
  old_episode.key = "file:Office - PotPlayer";  // an episode under a key of an older scheme
  old_episode.episode->series_title = "The Office - PotPlayer";
  old_episode.episode->episode = 6;
  put(data, old_episode);
  put(data, event("e1", 5));
  data.calendar_event_tombstones["e2"] = 9;

  const AppData view = cloud_view(data);
  // Replacing just the media in a copy of the data states that times, settings, events and
  // tombstones must pass through unchanged.
  AppData want = data;
  want.media.clear();
  MediaProgress shared_episode = episode(10);
  MediaProgress shared_book = book;
  shared_book.file_path = shared_book.cover_path = shared_book.poster_path = std::nullopt;
  MediaProgress renamed = episode(13);
  renamed.key = "show:the office:s02e06";
  renamed.episode->episode = 6;
  put(want, shared_episode);
  put(want, shared_book);
  put(want, renamed);
  EXPECT_EQ(view, want);
  EXPECT_EQ(data.media.size(), 5u);  // the original is untouched
}

TEST(MergeMedia, NewerRemoteReplacesProgressButLocalPathsStay) {
  struct Case {
    const char* name;
    std::uint64_t remote_time;
    bool changed;
  };
  for (const Case& c : {Case{"Equal", 100, false}, Case{"Older", 99, false}, Case{"OneMsNewer", 101, true}}) {
    SCOPED_TRACE(c.name);
    AppData local;
    put(local, with_paths(episode(100, 1000)));
    // Position and title differ from the local copy in each case, so a wrongful replacement at the
    // equal stamp cannot go unseen.
    MediaProgress remote_item = episode(c.remote_time, 2000);
    remote_item.title = "The Office (remote)";
    AppData remote;
    put(remote, remote_item);
    const AppData before = local;
    EXPECT_EQ(merge_remote_state(local, remote), c.changed);
    if (!c.changed) {
      EXPECT_EQ(local, before);
      continue;
    }
    const MediaProgress& got = local.media.at(remote_item.key);
    // The newer copy wins in everything but the paths. It has none, and taking over that absence
    // would cut the local item off from its files.
    MediaProgress want = with_paths(remote_item);
    EXPECT_EQ(got, want);
  }
}

// A shared document leaves out local videos, so a missing item must not be read as a deletion.
// Stamps are compared per key: the episode at 10 arrives although the clip is stamped 500.
TEST(MergeMedia, NewItemsArriveAndLocalOnlyItemsStay) {
  AppData local;
  MediaProgress clip = with_paths(episode(500));
  clip.episode.reset();
  clip.key = hashed_file_key("file:clip.mkv");
  put(local, clip);
  AppData remote;
  put(remote, episode(10));
  EXPECT_TRUE(merge_remote_state(local, remote));
  EXPECT_EQ(local.media.at(clip.key), clip);
  EXPECT_EQ(local.media.at(episode(10).key), episode(10));
}

// The tombstone's own time is included: with t = 1000, events stamped 999 and 1000 go and the one
// at 1001 stays. In that last case the merge reports no change, as neither map ends up different.
TEST(MergeTombstones, RemoveEventsNotNewerThanThemselvesAndStayOutBesideNewerOnes) {
  const std::uint64_t t = 1000;
  for (const std::uint64_t event_time : {t - 1, t, t + 1}) {
    SCOPED_TRACE(event_time);
    AppData local;
    put(local, event("e1", event_time));
    AppData remote;
    remote.calendar_event_tombstones["e1"] = t;
    const bool deleted = event_time <= t;
    EXPECT_EQ(merge_remote_state(local, remote), deleted);
    EXPECT_EQ(local.calendar_events.contains("e1"), !deleted);
    // Beside the event imported after the deletion the mark is spent: kept, the next import
    // would remove it and the next merge bring it back.
    EXPECT_EQ(local.calendar_event_tombstones.contains("e1"), deleted);
    if (deleted) {
      EXPECT_EQ(local.calendar_event_tombstones.at("e1"), t);
    }
  }
}

// The larger time wins per id: "a" keeps 50 against 40, "b" rises from 50 to 60, and "c" is taken
// although no event of that id is known here.
TEST(MergeTombstones, KeepTheNewerTime) {
  AppData local;
  local.calendar_event_tombstones = {{"a", 50}, {"b", 50}};
  AppData remote;
  remote.calendar_event_tombstones = {{"a", 40}, {"b", 60}, {"c", 1}};
  EXPECT_TRUE(merge_remote_state(local, remote));
  EXPECT_EQ(local.calendar_event_tombstones, (TombstoneMap{{"a", 50}, {"b", 60}, {"c", 1}}));
  remote.calendar_event_tombstones = {{"a", 40}};
  EXPECT_FALSE(merge_remote_state(local, remote));
}

TEST(MergeEvents, TimesDecideAgainstLocalEventsAndTombstones) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> local_event;
    std::optional<std::uint64_t> local_tombstone;
    std::uint64_t remote_event;
    bool stored;
  };
  const Case cases[] = {
      {"New", std::nullopt, std::nullopt, 10, true},
      {"TombstoneAtTheSameTime", std::nullopt, 10, 10, false},
      {"OneMsNewerThanTombstone", std::nullopt, 10, 11, true},
      {"LocalEqual", 10, std::nullopt, 10, false},
      {"LocalNewer", 11, std::nullopt, 10, false},
      {"RemoteNewer", 10, std::nullopt, 11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppData local;
    if (c.local_event) {
      CalendarEvent mine = event("e1", *c.local_event);
      // With a title of its own the local event can be told from the remote one even when both are
      // stamped 10.
      mine.title = "local";
      put(local, mine);
    }
    if (c.local_tombstone) local.calendar_event_tombstones["e1"] = *c.local_tombstone;
    const AppData before = local;
    AppData remote;
    put(remote, event("e1", c.remote_event));
    EXPECT_EQ(merge_remote_state(local, remote), c.stored);
    if (!c.stored) {
      EXPECT_EQ(local, before);
      continue;
    }
    EXPECT_EQ(local.calendar_events.at("e1"), event("e1", c.remote_event));
    // An event that gets past a tombstone also removes it, so the id ends up with one or the
    // other.
    EXPECT_FALSE(local.calendar_event_tombstones.contains("e1"));
  }
}

TEST(MergeEvents, AnOlderTombstoneTravellingWithTheEventIsDropped) {
  // Such a pair is what the previous version holds after a tombstone met a newer event.
  AppData remote;
  put(remote, event("e1", 20));
  remote.calendar_event_tombstones["e1"] = 10;
  for (const std::optional<std::uint64_t> local_tombstone :
       {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(5)}) {
    AppData local;
    if (local_tombstone) local.calendar_event_tombstones["e1"] = *local_tombstone;
    EXPECT_TRUE(merge_remote_state(local, remote));
    EXPECT_EQ(local.calendar_events, remote.calendar_events);
    EXPECT_TRUE(local.calendar_event_tombstones.empty());
    // The remote still carries its spent mark. If it were taken up again, this merge and those
    // after it would keep reporting a change.
    EXPECT_FALSE(merge_remote_state(local, remote));
    EXPECT_TRUE(local.calendar_event_tombstones.empty());
  }
}

// The map key says e1 but the event says e2. Storing it would break the rule that an event lies
// under its own id.
TEST(MergeEvents, AnEventFiledUnderAnotherIdIsSkipped) {
  AppData remote;
  remote.calendar_events["e1"] = event("e2", 10);
  AppData local;
  EXPECT_FALSE(merge_remote_state(local, remote));
  EXPECT_TRUE(local.calendar_events.empty());
}

// Incoming settings and what must be stored. The wanted values show the limits: lead 1 to 120,
// volume 1 to 100, short snooze 1 to 60, long snooze from one above the short one to 120.
struct SettingsCase {
  const char* name;
  std::uint32_t lead, volume, short_snooze, long_snooze;
  std::uint32_t want_lead, want_volume, want_short, want_long;
};
// The long snooze is measured against the short one after clamping: 90 and 30 become 60 and 61,
// not 91, and 0 and 0 become 1 and 2.
const SettingsCase kSettings[] = {
    {"InRange", 15, 50, 10, 20, 15, 50, 10, 20},
    {"ZerosAndAShortAboveRange", 0, 0, 90, 30, 1, 1, 60, 61},
    {"AllAboveRange", 500, 255, 61, 500, 120, 100, 60, 120},
    {"LongNotAboveShort", 5, 70, 15, 15, 5, 70, 15, 16},
    {"LongZero", 5, 70, 0, 0, 5, 70, 1, 2},
};
class MergeSettings : public testing::TestWithParam<SettingsCase> {};
TEST_P(MergeSettings, ArriveClampedToTheOfferedRanges) {
  const SettingsCase& c = GetParam();
  AppData local;
  local.settings_updated_at_ms = 100;
  AppData remote;
  remote.settings_updated_at_ms = 101;
  remote.alarm_lead_minutes = c.lead;
  // The table holds 32-bit values but the field has 8 bits, so 255 is the largest volume a case
  // can carry; 256 would wrap to 0 before the merge saw it.
  remote.alarm_volume_percent = static_cast<std::uint8_t>(c.volume);
  remote.alarm_snooze_short_minutes = c.short_snooze;
  remote.alarm_snooze_long_minutes = c.long_snooze;
  EXPECT_TRUE(merge_remote_state(local, remote));
  EXPECT_EQ(local.alarm_lead_minutes, c.want_lead);
  EXPECT_EQ(local.alarm_volume_percent, c.want_volume);
  EXPECT_EQ(local.alarm_snooze_short_minutes, c.want_short);
  EXPECT_EQ(local.alarm_snooze_long_minutes, c.want_long);
  EXPECT_EQ(local.settings_updated_at_ms, 101u);
}
// The case name becomes part of the test name, so it must be unique in the table and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cloud, MergeSettings, testing::ValuesIn(kSettings),
                         [](const testing::TestParamInfo<SettingsCase>& i) { return std::string(i.param.name); });

TEST(MergeSettingsTime, OlderDocumentsCarryItInTheirDocumentTime) {
  AppData remote;
  // Under schema 5 the document time of 2000 stands in for the settings time: local settings
  // stamped 1999 give way, those stamped 2000 do not.
  remote.schema_version = 5;
  remote.updated_at_ms = 2000;
  remote.settings_updated_at_ms = 0;
  remote.alarm_lead_minutes = 30;
  for (const std::uint64_t local_time : {1999u, 2000u}) {
    SCOPED_TRACE(local_time);
    AppData local;
    // Already above the remote's 2000, so the returned bool depends on the settings alone.
    local.updated_at_ms = 3000;
    local.settings_updated_at_ms = local_time;
    EXPECT_EQ(merge_remote_state(local, remote), local_time < 2000);
    EXPECT_EQ(local.alarm_lead_minutes, local_time < 2000 ? 30u : 5u);
    EXPECT_EQ(local.settings_updated_at_ms, 2000u > local_time ? 2000u : local_time);
    EXPECT_EQ(local.updated_at_ms, 3000u);  // the document time only grows
  }
  // A schema-6 document with the same fields has its settings from time 0: never newer.
  remote.schema_version = 6;
  // The document time of 2001 covers the remote's 2000 and both settings times are 0, so nothing
  // is left to change. Applying the schema 5 rule here would bring the settings over at 2000.
  AppData local;
  local.updated_at_ms = 2001;
  EXPECT_FALSE(merge_remote_state(local, remote));
}

TEST(MergeDocumentTime, GrowsToTheNewestSeen) {
  AppData local;
  local.updated_at_ms = 10;
  AppData remote;
  remote.updated_at_ms = 11;
  EXPECT_TRUE(merge_remote_state(local, remote));
  EXPECT_EQ(local.updated_at_ms, 11u);
}

// What another computer stamped beyond this clock's bound waits until the clock reaches it; the
// answers of a held-back copy are taken at once, without its stamp, and an event new here at once
// at the bound.
TEST(MergeHoldBack, StampsBeyondTheTrustedBoundWaitForThisClock) {
  // The remote stamps all equal kAhead, so a bound of kAhead - 1 holds them back and kAhead lets
  // them in, with nothing else changed between the two halves.
  constexpr std::uint64_t kAhead = 1'000'000;
  AppData local;
  local.updated_at_ms = 50;
  put(local, event("gone", 100));
  CalendarEvent answered = event("e", 100);
  put(local, answered);
  AppData remote;
  remote.updated_at_ms = kAhead;
  remote.settings_updated_at_ms = kAhead;
  remote.alarm_lead_minutes = 30;
  remote.calendar_event_tombstones["gone"] = kAhead;
  put(remote, event("new", kAhead));
  answered.updated_at_ms = kAhead;
  answered.alarm_acknowledged = true;
  put(remote, answered);

  AppData held = local;
  EXPECT_TRUE(merge_remote_state(held, remote, kAhead - 1));
  EXPECT_TRUE(held.calendar_events.contains("gone"));
  EXPECT_TRUE(held.calendar_event_tombstones.empty());
  EXPECT_EQ(held.calendar_events.at("new").updated_at_ms, kAhead - 1);  // new here: taken at the bound
  EXPECT_TRUE(held.calendar_events.at("e").alarm_acknowledged);
  // Keeping 100 leaves the remote copy the newer one, so it can still win in full once the bound
  // reaches its stamp.
  EXPECT_EQ(held.calendar_events.at("e").updated_at_ms, 100u);
  EXPECT_EQ(held.alarm_lead_minutes, 5u);
  EXPECT_EQ(held.settings_updated_at_ms, 0u);
  EXPECT_EQ(held.updated_at_ms, 50u);
  // A merge with held-back stamps must settle too: the answer already taken and the event stored
  // at the bound are no changes the second time.
  EXPECT_FALSE(merge_remote_state(held, remote, kAhead - 1));

  EXPECT_TRUE(merge_remote_state(held, remote, kAhead));
  EXPECT_FALSE(held.calendar_events.contains("gone"));
  EXPECT_EQ(held.calendar_events.at("new").updated_at_ms, kAhead);
  EXPECT_EQ(held.calendar_events.at("e").updated_at_ms, kAhead);
  EXPECT_EQ(held.alarm_lead_minutes, 30u);
  EXPECT_EQ(held.updated_at_ms, kAhead);
}

// Random states over a few ids and close times, so that equal times, tombstones meeting events
// and settings races all occur. A media item's content follows from its key and time, as it does
// for copies of one version; an event's title may differ at the same time (an edit the feed did
// not stamp later). Local states hold no event that their own tombstone covers, and no
// tombstone beside a newer event of its id (which a merge or an import would have dropped).
class StateGenerator {
 public:
  // A fixed seed repeats the same states on the same standard library, so a round named in a
  // failure message can be replayed.
  explicit StateGenerator(unsigned seed) : rng_(seed) {}

  AppData next() {
    AppData data;
    data.updated_at_ms = time();
    data.settings_updated_at_ms = time();
    // Settings are computed from their stamp, so equal stamps mean equal settings. A stamp of 10
    // gives a lead of 5 + 2 * 5 = 15, a short snooze of 5 * (1 + 1) = 10 and a long one of 20, all
    // within the limits, so clamping does not disturb the comparison.
    data.alarm_lead_minutes = 5 + static_cast<std::uint32_t>(data.settings_updated_at_ms % 4) * 5;
    data.alarm_snooze_short_minutes = 5 * static_cast<std::uint32_t>(1 + data.settings_updated_at_ms % 3);
    data.alarm_snooze_long_minutes = 2 * data.alarm_snooze_short_minutes;
    // Four draws over four ids often repeat one, so an id can get both an event and a tombstone;
    // the two passes below settle such pairs.
    for (int i = 0; i < 4; ++i) {
      const std::string id = "e" + std::to_string(pick(4));
      if (pick(2) == 0) {
        CalendarEvent e = event(id, time());
        if (pick(2) == 0) e.title += " (room changed)";
        put(data, e);
      } else {
        data.calendar_event_tombstones[id] = time();
      }
    }
    std::erase_if(data.calendar_events, [&](const auto& entry) {
      const auto tombstone = data.calendar_event_tombstones.find(entry.first);
      return tombstone != data.calendar_event_tombstones.end() && tombstone->second >= entry.second.updated_at_ms;
    });
    // An event still present is newer than a tombstone of its id, so that tombstone goes. Run
    // before the pass above, this step would drop a tombstone that covers an event and keep the
    // event.
    std::erase_if(data.calendar_event_tombstones,
                  [&](const auto& entry) { return data.calendar_events.contains(entry.first); });
    for (int i = 0; i < 2; ++i) {
      MediaProgress m = episode(time(), 0);
      const auto number = static_cast<std::uint16_t>(pick(3));
      m.key = episode_key("S", 1, number);
      m.title = "S";
      m.episode = EpisodeInfoSerde{"S", 1, number};
      // Follows from the stamp, as 12 gives 84, so two copies with the same key and time are
      // identical.
      m.position_ms = m.updated_at_ms * 7;
      put(data, m);
    }
    return data;
  }

 private:
  // Gives 0 to n - 1. n must be at least 1, since 0 - 1 wraps to the largest value.
  std::uint64_t pick(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng_); }
  std::uint64_t time() { return 10 + pick(6); }
  std::mt19937 rng_;
};

TEST(MergeProperties, MergingTheSameDocumentAgainChangesNothing) {
  StateGenerator gen(7);
  for (int round = 0; round < 500; ++round) {
    AppData local = gen.next();
    const AppData remote = cloud_view(gen.next());
    // The result is ignored, as a random pair may or may not change anything; it is the second
    // merge that must find nothing to do.
    merge_remote_state(local, remote);
    const AppData once = local;
    EXPECT_FALSE(merge_remote_state(local, remote)) << "round " << round;
    EXPECT_EQ(local, once) << "round " << round;
  }
}

// Two events can share id and stamp yet differ in title. If each side kept its own on such a tie,
// they would stay different for good, so this needs a tie rule that picks the same winner on both
// computers.
TEST(MergeProperties, ComputersThatExchangedTheirFilesOnceAgree) {
  StateGenerator gen(11);
  for (int round = 0; round < 500; ++round) {
    AppData a = gen.next();
    AppData b = gen.next();
    // A writes its file; B's pass pulls it and writes its own; A pulls that.
    merge_remote_state(b, cloud_view(a));
    // The view of b is taken after b has merged a, so it already holds the joint result; that is
    // why one exchange is enough.
    merge_remote_state(a, cloud_view(b));
    EXPECT_EQ(a.calendar_events, b.calendar_events) << "round " << round;
    EXPECT_EQ(a.calendar_event_tombstones, b.calendar_event_tombstones) << "round " << round;
    EXPECT_EQ(a.settings_updated_at_ms, b.settings_updated_at_ms) << "round " << round;
    EXPECT_EQ(a.alarm_lead_minutes, b.alarm_lead_minutes) << "round " << round;
    EXPECT_EQ(a.alarm_snooze_short_minutes, b.alarm_snooze_short_minutes) << "round " << round;
    EXPECT_EQ(a.alarm_snooze_long_minutes, b.alarm_snooze_long_minutes) << "round " << round;
    // Whole media maps can be compared because the generated items are episodes without paths;
    // otherwise each side would keep its own.
    EXPECT_EQ(a.media, b.media) << "round " << round;
  }
}

}  // namespace
}  // namespace velmot::storage
