// velmot-inspect: runs the system's portable rules on files and texts, for tests and diagnosis.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "calendar/zones/time_zone.h"
#include "command.h"
#include "os/os.h"
#include "os/text.h"
#include "velmot/version.h"

namespace velmot::inspect {

namespace {
// A local static is built on first use, so registrations that run during static initialisation
// find a ready vector whichever source file is initialised first.
std::vector<Command>& registry() {
  static std::vector<Command> all;
  return all;
}
}  // namespace

Registration::Registration(const Command& c) { registry().push_back(c); }

// The order follows static initialisation, which the language does not fix between source files,
// so callers should not rely on it.
const std::vector<Command>& commands() { return registry(); }

void write_stdout(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void write_stderr_line(const std::string& line) {
  const std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

bool read_input(const std::string& name, std::string& bytes, std::string& error) {
  if (name == "-") {
    // Stream buffer iterators take each byte as it is, whitespace included, until the end of
    // input.
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  Result<std::string> read = os::read_file(name);
  if (!read) {
    error = read.error().text;
    return false;
  }
  bytes = std::move(read).value();
  return true;
}

int run(const Args& argv) {
#ifdef _WIN32
  // In text mode Windows would write each newline as two bytes and end input at a Ctrl-Z byte,
  // which would spoil WAV output and exact copies.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  // Has to come before any input or output on the standard streams; afterwards std::cin no longer
  // shares its buffering with C stdio.
  std::ios::sync_with_stdio(false);
  if (argv.size() == 2 && argv[1] == "--version") {
    write_stdout(std::string("velmot-inspect ") + kVersion + "\ntime-zone database " +
                 std::string(calendar::zones::zone_database_version()) + "\n");
    return 0;
  }
  if (argv.size() >= 2) {
    for (const Command& c : commands()) {
      // Word 0 is the program and word 1 the command, so "state a.json" hands over just "a.json".
      // The command's return value becomes the exit code.
      if (argv[1] == c.name) return c.run(Args(argv.begin() + 2, argv.end()));
    }
  }
  // Reached without a command or with an unknown one; the list goes to standard error, so standard
  // output stays empty.
  std::string usage = "usage: velmot-inspect COMMAND ... | --version\n";
  for (const Command& c : commands())
    usage += std::string("  velmot-inspect ") + c.usage + "\n      " + c.summary + "\n";
  std::fputs(usage.c_str(), stderr);
  return 2;
}

}  // namespace velmot::inspect

#ifdef _WIN32
// The wide entry gets the arguments as UTF-16, never in the ANSI code page.
int wmain(int argc, wchar_t** argv) {
  velmot::inspect::Args args;
  for (int i = 0; i < argc; ++i) {
    const std::wstring_view w(argv[i]);
    // On Windows wchar_t has 16 bits, so the length in units stays the same under the cast.
    args.push_back(
        velmot::os::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size())));
  }
  return velmot::inspect::run(args);
}
#else
int main(int argc, char** argv) { return velmot::inspect::run(velmot::inspect::Args(argv, argv + argc)); }
#endif
