// Reading the game's event file (events.jsonl, one JSON object a line) and summing it up: counts
// per event, the level funnel, the ads shown in each session.
#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::events {

// The file is the game's, but anything may have written it: a line is at most this long and its
// JSON at most this deep; a longer or deeper line is skipped as bad.
constexpr size_t kMaxLineBytes = 16 * 1024;
constexpr int kMaxDepth = 8;
// The game rotates the file at 4 MB; a file far beyond that is not the game's.
constexpr uint64_t kMaxFileBytes = 64ull << 20;
// Level numbers beyond this are not the game's either.
constexpr int kMaxLevel = 100000;

struct EventLine {
  std::string time;  // "yyyy-MM-dd HH:mm:ss", as written
  std::string sink;  // "attribution" or "social"
  std::string name;
  std::optional<int> level;  // params.level, a whole number (the game writes it as text)
};

// One line of the file; false with the reason in `why` when it is not an event line.
bool ParseEventLine(std::string_view line, EventLine& out, std::string& why);

struct LevelFunnel {
  int begun = 0, won = 0, lost = 0;
};

// Ads a session showed, by kind ("inter", "rewarded", "banner", "mrec"): events named "<kind>_ad_show".
struct Session {
  std::string started;  // time of its first line
  std::map<std::string, int> adsShown;
  int AdsTotal() const;
};

class Summary {
 public:
  // Counts lines of one sink ("attribution" sees every event; "social" those after its start);
  // an empty sink counts both.
  explicit Summary(std::string sink = "attribution") : sink_(std::move(sink)) {}

  void Add(const EventLine& e);
  // Reads a whole stream line by line; a bad line is counted (its number kept for the first few)
  // and skipped. `label` names the stream in the bad-line notes.
  void Read(std::istream& in, const std::string& label);

  // A session is one launch of the game: it starts at the social SDK's "activate_app" line (one
  // per launch, whatever sink is counted); lines before the first one belong to the first session.
  const std::vector<Session>& sessions() const { return sessions_; }
  const std::map<std::string, int>& counts() const { return counts_; }
  const std::map<int, LevelFunnel>& funnel() const { return funnel_; }
  int lines() const { return lines_; }
  int counted() const { return counted_; }
  int bad() const { return bad_; }
  const std::vector<std::string>& badNotes() const { return badNotes_; }
  const std::string& sink() const { return sink_; }

 private:
  std::string sink_;
  std::map<std::string, int> counts_;
  std::map<int, LevelFunnel> funnel_;
  std::vector<Session> sessions_;
  int lines_ = 0, counted_ = 0, bad_ = 0;
  bool activated_ = false;
  std::vector<std::string> badNotes_;
};

// The summary as text: the counts, the funnel, the sessions.
std::string SummaryText(const Summary& s);
// The funnel as CSV: level,begun,won,lost.
std::string FunnelCsv(const Summary& s);
// The picture: the funnel's bars per level over the ads per session. An error text, empty on success.
std::string SummaryPicture(const Summary& s, const std::string& pngPath);

}  // namespace tw::events
