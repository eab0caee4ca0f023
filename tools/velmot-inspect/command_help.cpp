/*
 * Prints each registered command's usage with its summary indented below, in registry order.
 */
#include "command.h"

VELMOT_INSPECT_COMMAND(help, "help", "list the commands") {
  std::string text;
  for (const velmot::inspect::Command& c : velmot::inspect::commands()) {
    text += std::string(c.usage) + "\n    " + c.summary + "\n";
  }
  velmot::inspect::write_stdout(text);
  return 0;
}
