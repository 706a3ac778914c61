// Collects the error lines logged while it lives.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace tw::testing {

struct LogCapture {
  std::vector<std::string> errors;
  LogCapture() {
    Log::SetSink([this](LogLevel level, std::string_view line) {
      if (level == LogLevel::Error) errors.emplace_back(line);
    });
  }
  ~LogCapture() { Log::SetSink(nullptr); }
};

}  // namespace tw::testing
