// Links that stand for the user's real feed links in the sync and settings tests. Their tokens
// ("secret-...") must never reach a trace line, status, warning or balloon.
#pragma once

#include <string>

namespace velmot::calendar::test_links {

inline const std::string kOutlookLink = "https://outlook.example.com/owa/calendar/secret-outlook-7f3a/calendar.ics";
inline const std::string kGoogleLink = "https://calendar.example.com/ical/secret-google-91bd/basic.ics";
inline constexpr const char* kTokens[] = {"secret-outlook", "secret-google"};

}  // namespace velmot::calendar::test_links
