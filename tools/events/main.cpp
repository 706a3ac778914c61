// tilewright-events: sums up the game's event file for the studio (counts, level funnel, ads per session).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "event_log.h"

namespace fs = std::filesystem;
using namespace tw::events;

namespace {

// Turns the command line into an ordered list of event files, feeds them one after another into a
// single Summary, then prints its text and, when asked, writes the CSV and the picture. Complaints
// go to stderr, so stdout can be piped as the plain report. A bad command line ends with exit code
// 2 and a failed input or output with 1, while bad event lines are reported without changing the
// code.
const char* kUsage =
    "usage: tilewright-events [FILE|DIR ...] [--sink attribution|social|all] [--png FILE] [--csv FILE]\n"
    "  Sums up the game's event lines: the count of each event, the level funnel (begun, won, lost\n"
    "  per level) and the ads shown in each session (one launch of the game), as text on stdout.\n"
    "  DIR: a data folder, read as DIR/events.jsonl.1 (the older, rotated file) then DIR/events.jsonl;\n"
    "       without any, the game's own data folder ($XDG_DATA_HOME/tilewright or "
    "~/.local/share/tilewright).\n"
    "  --sink S    the sink counted (default attribution: it sees every event; all counts both)\n"
    "  --png FILE  the funnel and the ads per session as a picture\n"
    "  --csv FILE  the funnel as CSV (level,begun,won,lost)\n"
    "  --help, --version";

int Usage(const std::string& fault) {
  std::fprintf(stderr, "tilewright-events: %s\n%s\n", fault.c_str(), kUsage);
  return 2;
}

fs::path GameDataFolder() {
  // A variable that is set but empty counts as unset. With neither variable usable, the folder is
  // relative to the current directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "tilewright";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local/share/tilewright";
  return "tilewright-data";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  std::string sink = "attribution", png, csv;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Advances the loop's own index, so the value taken here is not seen again as an argument.
    // Returns false, leaving `out` as it was, when the flag is the last argument.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      std::puts(kUsage);
      return 0;
    } else if (a == "--version") {
      std::printf("tilewright-events %s\n", TW_APP_VERSION);
      return 0;
    } else if (a == "--sink") {
      if (!value(sink)) return Usage("--sink needs a value");
      if (sink != "attribution" && sink != "social" && sink != "all")
        return Usage("--sink takes attribution, social or all, not '" + sink + "'");
    } else if (a == "--png") {
      if (!value(png)) return Usage("--png needs a file name");
    } else if (a == "--csv") {
      if (!value(csv)) return Usage("--csv needs a file name");
    } else if (a.starts_with("-")) {
      // A lone "-" ends up here too, so it does not name standard input.
      return Usage("unknown flag " + a);
    } else {
      inputs.push_back(a);
    }
  }
  if (inputs.empty()) inputs.push_back(GameDataFolder().string());

  // The files in reading order: a folder's rotated file first, it holds the older lines.
  std::vector<fs::path> files;
  // Every input is resolved before the first one is read, so a mistyped path ends the run before
  // any report is printed.
  for (const std::string& in : inputs) {
    std::error_code ec;
    // The error_code overloads keep a failed query from throwing: a missing path is false in both
    // tests and reaches the message in the last branch.
    if (fs::is_directory(in, ec)) {
      const fs::path dir(in);
      bool any = false;
      for (const char* name : {"events.jsonl.1", "events.jsonl"})
        if (fs::is_regular_file(dir / name, ec)) files.push_back(dir / name), any = true;
      if (!any) {
        std::fprintf(stderr, "tilewright-events: no events.jsonl in %s\n", in.c_str());
        return 1;
      }
    } else if (fs::is_regular_file(in, ec)) {
      files.push_back(in);
    } else {
      std::fprintf(stderr, "tilewright-events: cannot read %s: no such file or folder\n", in.c_str());
      return 1;
    }
  }

  Summary summary(sink == "all" ? "" : sink);
  for (const fs::path& f : files) {
    std::error_code ec;
    // When the size cannot be had, the limit is skipped and opening the file below decides. A file
    // of exactly kMaxFileBytes still passes.
    const auto size = fs::file_size(f, ec);
    if (!ec && size > kMaxFileBytes) {
      std::fprintf(stderr, "tilewright-events: %s is %llu MiB, over the %llu MiB an event file can be\n",
                   f.c_str(), static_cast<unsigned long long>(size >> 20),
                   static_cast<unsigned long long>(kMaxFileBytes >> 20));
      return 1;
    }
    std::ifstream in(f, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "tilewright-events: cannot open %s\n", f.c_str());
      return 1;
    }
    summary.Read(in, f.filename().string());
  }
  for (const std::string& note : summary.badNotes())
    std::fprintf(stderr, "tilewright-events: %s\n", note.c_str());
  // The total is printed just when there are more bad lines than notes: 3 bad lines with 3 notes
  // need no total, 25 with 10 notes do.
  if (summary.bad() > static_cast<int>(summary.badNotes().size()))
    std::fprintf(stderr, "tilewright-events: %d bad lines in all\n", summary.bad());

  std::fputs(SummaryText(summary).c_str(), stdout);
  int code = 0;
  if (!csv.empty()) {
    std::ofstream out(csv, std::ios::binary);
    out << FunnelCsv(summary);
    // Flushing here brings out errors still hidden in the buffer, such as a full disk. A failed
    // open shows here too, as the stream is already in a failed state. The picture is still tried
    // afterwards.
    if (!out.flush()) {
      std::fprintf(stderr, "tilewright-events: cannot write %s\n", csv.c_str());
      code = 1;
    }
  }
  if (!png.empty())
    if (std::string error = SummaryPicture(summary, png); !error.empty()) {
      std::fprintf(stderr, "tilewright-events: %s\n", error.c_str());
      code = 1;
    }
  return code;
}
