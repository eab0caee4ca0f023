// velmot-inspect commands. Each command lives in its own file and registers itself:
//   VELMOT_INSPECT_COMMAND(state, "state FILE", "decode a state file and write it back encoded") {
//     ... args holds the words after the command name; return the exit code ...
//   }
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace velmot::inspect {

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args);

struct Command {
  const char* name;
  const char* usage;
  const char* summary;
  CommandFn run;
};

// Registers at static initialisation; the programs link their command files directly.
struct Registration {
  explicit Registration(const Command& c);
};

const std::vector<Command>& commands();

// Writes bytes to standard output exactly (binary mode on Windows).
void write_stdout(const std::string& bytes);
void write_stderr_line(const std::string& line);
// Reads a whole file, or standard input for "-".
bool read_input(const std::string& name, std::string& bytes, std::string& error);

}  // namespace velmot::inspect

#define VELMOT_INSPECT_COMMAND(id, usage, summary)                               \
  static int velmot_inspect_##id(const ::velmot::inspect::Args& args);           \
  static const ::velmot::inspect::Registration velmot_inspect_registration_##id( \
      ::velmot::inspect::Command{#id, usage, summary, &velmot_inspect_##id});    \
  static int velmot_inspect_##id([[maybe_unused]] const ::velmot::inspect::Args& args)
