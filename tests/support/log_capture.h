// Collects the lines logged while it lives: errors, and every line for tests that read the info ones.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace tw::testing {

struct LogCapture {
  std::vector<std::string> errors, lines;
  // Info lines too, whatever the game set since.
  LogCapture() : before_(Log::MinLevel()) {
    Log::SetMinLevel(LogLevel::Info);
    Log::SetSink([this](LogLevel level, std::string_view line) {
      if (level == LogLevel::Error) errors.emplace_back(line);
      lines.emplace_back(line);
    });
  }
  // The lines that start with `prefix`, in order.
  std::vector<std::string> Starting(std::string_view prefix) const {
    std::vector<std::string> out;
    for (auto& l : lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  ~LogCapture() {
    Log::SetSink(nullptr);
    Log::SetMinLevel(before_);
  }

 private:
  LogLevel before_;
};

}  // namespace tw::testing
