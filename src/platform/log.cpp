/*
 * Funnels each log call into one Write, which drops lines below the minimum level unless verbose
 * is on. What passes goes to the sink if one is set, otherwise to stderr. Write and the setters
 * share one mutex, so a setting cannot change halfway through a line.
 */
#include "platform/log.h"

#include <cstdio>
#include <mutex>

namespace tw {
namespace {
LogLevel g_min = LogLevel::Info;
bool g_verbose = false;
std::string g_program = "tilewright";
Log::Sink g_sink;
std::mutex g_mutex;  // HTTP workers may log

void Write(LogLevel level, std::string_view line) {
  std::lock_guard lock(g_mutex);
  if (level < g_min && !g_verbose) return;
  // The sink runs with the mutex held, and std::mutex is not recursive: it must not log or call a
  // setter.
  if (g_sink) {
    g_sink(level, line);
    return;
  }
  const char* kind = level == LogLevel::Error ? "error: " : level == LogLevel::Notice ? "notice: " : "";
  std::fprintf(stderr, "%s: %s%.*s\n", g_program.c_str(), kind, static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}
}  // namespace

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Notice(std::string_view line) { Write(LogLevel::Notice, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }
void Log::SetMinLevel(LogLevel level) {
  std::lock_guard lock(g_mutex);
  g_min = level;
}
LogLevel Log::MinLevel() { return g_min; }
void Log::SetVerbose(bool verbose) {
  std::lock_guard lock(g_mutex);
  g_verbose = verbose;
}
void Log::SetProgram(std::string name) {
  std::lock_guard lock(g_mutex);
  g_program = std::move(name);
}
void Log::SetSink(Sink sink) {
  std::lock_guard lock(g_mutex);
  g_sink = std::move(sink);
}

}  // namespace tw
