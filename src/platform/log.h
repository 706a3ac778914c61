// Plain log lines on stderr (stdout is left to what a run reports, such as the bot's lines); with
// logging off only errors are written.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tw {

// Info: diagnostics. Notice: a condition the game works around (no sound device, say), worth a
// line in a verbose run but no error. Error: something failed.
enum class LogLevel { Info = 0, Notice = 1, Error = 2 };

class Log {
 public:
  static void Info(std::string_view line);
  static void Notice(std::string_view line);
  static void Error(std::string_view line);
  // Lowest level that is written; errors always are.
  static void SetMinLevel(LogLevel level);
  static LogLevel MinLevel();
  // Every line is written whatever the level (the game's --verbose).
  static void SetVerbose(bool verbose);
  // Lines are written as "<program>: line", "<program>: notice: line", "<program>: error: line".
  static void SetProgram(std::string name);
  // Tests capture lines here; the sink sees every line that passes the level.
  using Sink = std::function<void(LogLevel, std::string_view)>;
  static void SetSink(Sink sink);
};

}  // namespace tw
