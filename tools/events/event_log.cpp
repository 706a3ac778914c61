/*
 * Turns a stream of event lines into running totals, then into text or CSV. Read cuts the stream
 * into lines and passes them to ParseEventLine; Add takes the good ones and updates the sessions,
 * the counts and the funnel, which the output functions only read. Lines must be added in file
 * order, because an ad is credited to the latest session. Reading another stream into the same
 * Summary continues its totals.
 */
#include "event_log.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace tw::events {
namespace {

// Deeper than kMaxDepth anywhere, strings skipped; checked before the parser sees the line.
bool TooDeep(std::string_view s) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : s) {
    if (inString) {
      // An escaped character is skipped, so the quote in \" does not end the string and brackets
      // after it still count as text.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      // Eight open brackets pass and the ninth is refused. Objects and arrays share the one count.
      if (++depth > kMaxDepth) return true;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return false;
}

// Accepts a whole number or its text form, so 12 and "12" give the same level. Fractions, other
// types and values outside 1 to kMaxLevel give no level.
std::optional<int> LevelOf(const nlohmann::json& v) {
  if (v.is_number_integer()) {
    const auto n = v.get<int64_t>();
    if (n >= 1 && n <= kMaxLevel) return static_cast<int>(n);
    return std::nullopt;
  }
  if (!v.is_string()) return std::nullopt;
  const auto& s = v.get_ref<const std::string&>();
  // Six digits are enough for the highest level, 100000, and keep the sum below from overflowing
  // an int.
  if (s.empty() || s.size() > 6) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > kMaxLevel) return std::nullopt;
  return n;
}

// The result holds at most 255 characters. Arguments go straight to snprintf, so they must match
// the format, and strings need c_str().
std::string Format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

}  // namespace

// Size and depth are checked before the parser runs. `out` is left untouched when the line is
// refused.
bool ParseEventLine(std::string_view line, EventLine& out, std::string& why) {
  if (line.size() > kMaxLineBytes) {
    why = "longer than " + std::to_string(kMaxLineBytes) + " bytes";
    return false;
  }
  if (TooDeep(line)) {
    why = "nested deeper than " + std::to_string(kMaxDepth);
    return false;
  }
  // With exceptions turned off, a syntax error yields a discarded value, tested next.
  const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    why = "not a JSON object";
    return false;
  }
  for (const char* key : {"sink", "name"}) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
      why = std::string("no \"") + key + "\"";
      return false;
    }
  }
  // Clears values left from an earlier line, since time and level are set only when present.
  out = EventLine{};
  out.sink = j["sink"].get<std::string>();
  out.name = j["name"].get<std::string>();
  if (auto t = j.find("time"); t != j.end() && t->is_string()) out.time = t->get<std::string>();
  // A missing or unusable level does not spoil the line: it still counts as an event but stays out
  // of the funnel.
  if (auto p = j.find("params"); p != j.end() && p->is_object())
    if (auto l = p->find("level"); l != p->end()) out.level = LevelOf(*l);
  return true;
}

// Adds up whatever kinds were logged, including any that have no column in the text table.
int Session::AdsTotal() const {
  int n = 0;
  for (auto& [kind, count] : adsShown) n += count;
  return n;
}

void Summary::Add(const EventLine& e) {
  ++lines_;
  if (e.sink == "social" && e.name == "activate_app") {
    // The first activate_app joins the session opened by earlier lines, if there is one; later
    // ones open a new session. So a line, activate_app, a line and activate_app make two sessions.
    if (activated_ || sessions_.empty()) sessions_.push_back(Session{e.time, {}});
    activated_ = true;
  } else if (sessions_.empty()) {
    sessions_.push_back(Session{e.time, {}});
  }
  // The filter comes after the session step, so launches are seen even when the social sink is not
  // counted.
  if (!sink_.empty() && e.sink != sink_) return;
  ++counted_;
  ++counts_[e.name];
  if (e.level) {
    if (e.name == "level_begin")
      ++funnel_[*e.level].begun;
    else if (e.name == "level_completed")
      ++funnel_[*e.level].won;
    else if (e.name == "level_fail")
      ++funnel_[*e.level].lost;
  }
  constexpr std::string_view kShow = "_ad_show";
  // The name must have something before the suffix: "inter_ad_show" has 13 characters, less 8
  // leaves "inter". The session step above guarantees that back() exists.
  if (e.name.size() > kShow.size() && e.name.ends_with(kShow))
    ++sessions_.back().adsShown[e.name.substr(0, e.name.size() - kShow.size())];
}

void Summary::Read(std::istream& in, const std::string& label) {
  std::streambuf* buf = in.rdbuf();
  if (!buf) return;
  std::string line;
  uint64_t total = 0;
  int number = 0;
  bool more = true;
  while (more) {
    // One line, keeping no more than the limit (and one byte to tell it was over) in memory.
    line.clear();
    size_t length = 0;
    for (;;) {
      const int c = buf->sbumpc();
      if (c == std::char_traits<char>::eof()) {
        more = false;
        break;
      }
      // Counts bytes across lines, newlines included. Passing the limit adds one bad entry and
      // drops the unfinished line.
      if (++total > kMaxFileBytes) {
        ++bad_;
        badNotes_.push_back(label + ": stops after " + std::to_string(kMaxFileBytes >> 20) +
                            " MiB; the rest is not read");
        return;
      }
      if (c == '\n') break;
      // `length` tracks the real length while `line` stops growing one byte over the limit, enough
      // for ParseEventLine to refuse it.
      if (++length <= kMaxLineBytes + 1) line.push_back(static_cast<char>(c));
    }
    // A last line without a newline is still handled; end of file right after a newline adds no
    // line.
    if (!more && length == 0) break;
    // Blank lines are numbered too, so the notes match the line numbers in an editor.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;  // a blank line
    EventLine e;
    std::string why;
    if (ParseEventLine(line, e, why)) {
      Add(e);
    } else {
      ++bad_;
      if (badNotes_.size() < 5) badNotes_.push_back(label + ":" + std::to_string(number) + ": " + why);
    }
  }
}

std::string SummaryText(const Summary& s) {
  std::string out;
  const std::string sink = s.sink().empty() ? "both sinks" : "the " + s.sink() + " sink";
  out += Format("%d event lines, %d of %s, %d bad lines skipped\n", s.lines(), s.counted(), sink.c_str(),
                s.bad());

  out += "\nEvents\n";
  size_t width = 5;
  for (auto& [name, n] : s.counts()) width = std::max(width, name.size());
  for (auto& [name, n] : s.counts()) out += Format("  %-*s %7d\n", static_cast<int>(width), name.c_str(), n);

  out += "\nLevel funnel\n";
  if (s.funnel().empty()) {
    out += "  no level events\n";
  } else {
    out += "  level   begun     won    lost    left   win share\n";
    for (auto& [level, f] : s.funnel()) {
      // "left": begun and neither won nor lost (closed, or still under way when the file ends).
      const int left = std::max(0, f.begun - f.won - f.lost);
      const int ended = f.won + f.lost;
      // Adding half the divisor rounds to the nearest percent: 2 won and 1 lost give (200 + 1) / 3
      // = 67%.
      const std::string share = ended ? Format("%d%%", (f.won * 100 + ended / 2) / ended) : "-";
      out += Format("  %5d %7d %7d %7d %7d %11s\n", level, f.begun, f.won, f.lost, left, share.c_str());
    }
  }

  out += "\nAds shown per session\n";
  static const char* const kKinds[] = {"inter", "rewarded", "banner", "mrec"};
  out += "  session  started                 inter  rewarded    banner      mrec     total\n";
  int all = 0;
  for (size_t i = 0; i < s.sessions().size(); ++i) {
    const Session& session = s.sessions()[i];
    out += Format("  %7zu  %-19s", i + 1, session.started.empty() ? "-" : session.started.c_str());
    for (const char* kind : kKinds) {
      auto it = session.adsShown.find(kind);
      out += Format(" %9d", it == session.adsShown.end() ? 0 : it->second);
    }
    out += Format(" %9d\n", session.AdsTotal());
    all += session.AdsTotal();
  }
  const size_t n = s.sessions().size();
  // With no sessions the average is given as 0.0, avoiding a division by zero.
  out += Format("  %zu session%s, %.1f ads shown per session\n", n, n == 1 ? "" : "s",
                n ? double(all) / n : 0.0);
  return out;
}

std::string FunnelCsv(const Summary& s) {
  std::string out = "level,begun,won,lost\n";
  for (auto& [level, f] : s.funnel()) out += Format("%d,%d,%d,%d\n", level, f.begun, f.won, f.lost);
  return out;
}

}  // namespace tw::events
