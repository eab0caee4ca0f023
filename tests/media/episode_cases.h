// The window titles of the episode recognition table, with what each gives; the watcher's tests
// record them too.
#pragma once

#include <optional>

#include "storage/app_data.h"

namespace velmot::media {

// The watcher's normalisation test reads only the title and appends the player's marker itself, so
// the titles here carry none.
struct EpisodeCase {
  const char* name;
  const char* title;
  // Empty when the title must not be taken for an episode. That differs from episode number 0,
  // which "show s01e0003" gives.
  std::optional<storage::EpisodeInfoSerde> want;
};

// Three digits at most count on either side of the x. "1920x1080" therefore leaves "Movie 1" as
// the series, with season 920 and episode 108, and "s01e0003" reads 000 as episode 0. Four digits
// between s and e give no match.
inline const EpisodeCase kEpisodeCases[] = {
    {"DottedPatternA", "Show.Name.S01E02.1080p.mkv", storage::EpisodeInfoSerde{"Show Name", 1, 2}},
    {"PatternB", "Series 3x07 Title", storage::EpisodeInfoSerde{"Series", 3, 7}},
    {"UpperCaseX", "Show 3X07", storage::EpisodeInfoSerde{"Show", 3, 7}},
    {"SingleDigits", "show s1e2", storage::EpisodeInfoSerde{"show", 1, 2}},
    {"EmptySeriesFindsNothingElse", "S01E02.mkv", std::nullopt},
    {"EmptySeriesScanGoesOn", "S01E02 Later 2x03", storage::EpisodeInfoSerde{"S01E02 Later", 2, 3}},
    {"FourSeasonDigits", "show s0001e02", std::nullopt},
    {"OnlyThreeEpisodeDigitsRead", "show s01e0003", storage::EpisodeInfoSerde{"show", 1, 0}},
    {"EndsInsideSeasonRun", "show s01", std::nullopt},
    {"EndsInsideNumber", "show 12", std::nullopt},
    {"EpisodeMayEndTheString", "show 2x5", storage::EpisodeInfoSerde{"show", 2, 5}},
    {"InnerBracketsStay", "[Group] Show_Name - 05x12", storage::EpisodeInfoSerde{"Group] Show Name", 5, 12}},
    {"ResolutionMatchesFromSecondDigit", "Movie 1920x1080", storage::EpisodeInfoSerde{"Movie 1", 920, 108}},
    {"SWithoutE", "shows s01x02", storage::EpisodeInfoSerde{"shows s", 1, 2}},
    {"NoDigitsAfterE", "show s01e", std::nullopt},
    {"SeasonThreeDigits", "Show s123e04", storage::EpisodeInfoSerde{"Show", 123, 4}},
};

}  // namespace velmot::media
