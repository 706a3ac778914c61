/*
 * Filters lines by level and writes them, one at a time under a mutex, to the installed sink or
 * else to stdout and stderr.
 */
#include "platform/log.h"

#include <cstdio>
#include <mutex>

namespace tw {
namespace {
LogLevel g_min = LogLevel::Info;
Log::Sink g_sink;
std::mutex g_mutex;  // HTTP workers may log

void Write(LogLevel level, std::string_view line) {
  std::lock_guard lock(g_mutex);
  if (level < g_min) return;
  if (g_sink) {
    // The sink runs with the mutex held, so it must not log or call SetSink: the mutex is not
    // recursive.
    g_sink(level, line);
    return;
  }
  std::FILE* out = level == LogLevel::Error ? stderr : stdout;
  std::fprintf(out, "%s%.*s\n", level == LogLevel::Error ? "error: " : "", static_cast<int>(line.size()),
               line.data());
  std::fflush(out);
}
}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }
void Log::SetMinLevel(LogLevel level) {
  std::lock_guard lock(g_mutex);
  g_min = level;
}
LogLevel Log::MinLevel() { return g_min; }
void Log::SetSink(Sink sink) {
  std::lock_guard lock(g_mutex);
  g_sink = std::move(sink);
}

}  // namespace tw
