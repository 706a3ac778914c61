// Plain log lines; with logging off only errors are written.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tw {

enum class LogLevel { Info = 0, Error = 1 };

class Log {
 public:
  static void Info(std::string_view line);
  static void Error(std::string_view line);
  // Lowest level that is written; errors always are.
  static void SetMinLevel(LogLevel level);
  static LogLevel MinLevel();
  // Tests capture lines here; the sink sees every line that passes the level.
  using Sink = std::function<void(LogLevel, std::string_view)>;
  static void SetSink(Sink sink);
};

}  // namespace tw
