/*
 * Runs one link through the feed link parser and prints the resulting host and request target as
 * JSON. A refused link gives the parser's message on standard error and exit code 1, a wrong
 * argument count 2.
 */
#include "command.h"

#include <nlohmann/json.hpp>

#include "calendar/feed/feed_url.h"

VELMOT_INSPECT_COMMAND(url, "url TEXT", "check a calendar feed link and write its host and request target") {
  if (args.size() != 1) {
    velmot::inspect::write_stderr_line("usage: velmot-inspect url TEXT");
    return 2;
  }
  const velmot::Result<velmot::calendar::feed::HttpsEndpoint> endpoint =
      velmot::calendar::feed::parse_feed_url(args[0]);
  if (!endpoint) {
    velmot::inspect::write_stderr_line(endpoint.error().text);
    return 1;
  }
  nlohmann::ordered_json out;
  out["host"] = endpoint->host;
  out["path_and_query"] = endpoint->path_and_query;
  velmot::inspect::write_stdout(out.dump() + "\n");
  return 0;
}
