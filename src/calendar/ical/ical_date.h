// DATE and DATE-TIME values of properties such as DTSTART, DTEND, RECURRENCE-ID, RDATE, EXDATE.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "calendar/zones/date_value.h"
#include "calendar/ical/ical_parser.h"
#include "os/result.h"

namespace velmot::calendar::ical {

using zones::DateValue;

// "YYYYMMDD" is a date; "YYYYMMDDTHHMMSS" is floating, or zoned when `tzid` is not empty;
// a trailing "Z" makes it UTC whatever `tzid` says. With `date_only` only the date form is read.
Result<DateValue> parse_date_text(std::string_view text, std::string_view tzid, bool date_only);

// The value of a DTSTART-like property with its VALUE and TZID parameters.
Result<DateValue> date_value_of(const IcalProperty& property);

// The comma-separated values of an RDATE or EXDATE; a PERIOD counts by its start.
Result<std::vector<DateValue>> date_list_of(const IcalProperty& property);
// The same values handed to `each` one at a time, for lists too long to hold as DateValues;
// fails at the first that cannot be read, after handing on those before it.
Status for_each_listed_date(const IcalProperty& property, const std::function<void(const DateValue&)>& each);

}  // namespace velmot::calendar::ical
