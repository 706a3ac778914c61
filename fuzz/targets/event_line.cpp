// The event file as tilewright-events reads it: the bytes as one file (line by line, with the
// length and depth limits), the summary's text, CSV and counts. Properties: every line is either
// counted or skipped as bad; the counts add up to the lines counted; a funnel row and a session's
// ads come only from counted events.
#include <sstream>

#include "event_log.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tw::fuzz::Quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw::events;
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  for (const char* sink : {"attribution", ""}) {
    Summary s(sink);
    std::istringstream in(text);
    s.Read(in, "events.jsonl");
    int counted = 0, funnel = 0, begins = 0, ads = 0, shows = 0;
    for (auto& [name, n] : s.counts()) {
      TW_FUZZ_CHECK(n > 0);
      counted += n;
      if (name == "level_begin" || name == "level_completed" || name == "level_fail") begins += n;
      if (name.size() > 8 && name.ends_with("_ad_show")) shows += n;
    }
    TW_FUZZ_CHECK(counted == s.counted());
    TW_FUZZ_CHECK(s.counted() <= s.lines());
    for (auto& [level, f] : s.funnel()) {
      TW_FUZZ_CHECK(level >= 1 && level <= kMaxLevel);
      funnel += f.begun + f.won + f.lost;
    }
    TW_FUZZ_CHECK(funnel <= begins);
    for (const Session& session : s.sessions()) ads += session.AdsTotal();
    TW_FUZZ_CHECK(ads == shows);
    TW_FUZZ_CHECK(s.lines() == 0 || !s.sessions().empty());
    SummaryText(s);
    FunnelCsv(s);
  }
  // One line alone: the parser never accepts a line over the limit.
  tw::events::EventLine e;
  std::string why;
  if (ParseEventLine(text, e, why))
    TW_FUZZ_CHECK(size <= kMaxLineBytes && !e.name.empty() && !e.sink.empty());
  return 0;
}
