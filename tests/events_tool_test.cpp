// The studio's event summary: the counts, the funnel and the sessions of a small event file, the
// lines it refuses, and its command line on a data folder with a rotated file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "event_log.h"
#include "support/run_command.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using namespace tw::events;

std::string Line(const std::string& sink, const std::string& name, const std::string& params = "{}",
                 const std::string& time = "2026-03-01 10:00:00") {
  return R"({"time":")" + time + R"(","sink":")" + sink + R"(","name":")" + name + R"(","params":)" + params +
         "}\n";
}

// Each event as the game writes it: to the attribution sink always, to the social one once it is up.
std::string Both(const std::string& name, const std::string& params = "{}") {
  return Line("attribution", name, params) + Line("social", name, params);
}

// Two launches: the first plays level 1 (won) and 2 (lost, then left) and sees two ads; the second
// starts with a line before its activation and sees one.
std::string TwoLaunches() {
  return Line("attribution", "open_two_times_one_day") +
         Line("social", "activate_app", "{}", "2026-03-01 10:00:01") +
         Both("level_begin", R"({"level":"1"})") + Both("level_completed", R"({"level":"1"})") +
         Both("rewarded_ad_show", R"({"network":""})") + Both("level_begin", R"({"level":"2"})") +
         Both("level_fail", R"({"level":2})") + Both("inter_ad_show", R"({"network":"","count":1})") +
         Both("level_begin", R"({"level":"2"})") +
         Line("social", "activate_app", "{}", "2026-03-02 09:00:00") +
         Both("banner_ad_show", R"({"network":""})");
}

Summary Read(const std::string& text, const std::string& sink = "attribution") {
  Summary s(sink);
  std::istringstream in(text);
  s.Read(in, "events.jsonl");
  return s;
}

TEST(EventSummary, CountsFunnelAndSessionsOfOneSink) {
  const Summary s = Read(TwoLaunches());
  EXPECT_EQ(s.bad(), 0);
  EXPECT_EQ(s.counted(), 9);
  EXPECT_EQ(s.counts().at("level_begin"), 3);
  EXPECT_EQ(s.counts().count("activate_app"), 0u);  // a social line only

  ASSERT_EQ(s.funnel().size(), 2u);
  EXPECT_EQ(s.funnel().at(1).begun, 1);
  EXPECT_EQ(s.funnel().at(1).won, 1);
  EXPECT_EQ(s.funnel().at(2).begun, 2);
  EXPECT_EQ(s.funnel().at(2).lost, 1);  // the level as a number counts as well as text

  ASSERT_EQ(s.sessions().size(), 2u);
  EXPECT_EQ(s.sessions()[0].started, "2026-03-01 10:00:00");  // its line before the activation
  EXPECT_EQ(s.sessions()[0].adsShown, (std::map<std::string, int>{{"inter", 1}, {"rewarded", 1}}));
  EXPECT_EQ(s.sessions()[1].started, "2026-03-02 09:00:00");
  EXPECT_EQ(s.sessions()[1].AdsTotal(), 1);

  const std::string text = SummaryText(s);
  EXPECT_NE(text.find("      2       2       0       1       1          0%"), std::string::npos) << text;
  EXPECT_NE(text.find("2 sessions, 1.5 ads shown per session"), std::string::npos) << text;
  EXPECT_EQ(FunnelCsv(s), "level,begun,won,lost\n1,1,1,0\n2,2,0,1\n");

  // Both sinks: each event twice, the sessions the same.
  const Summary both = Read(TwoLaunches(), "");
  EXPECT_EQ(both.counted(), both.lines());
  EXPECT_EQ(both.funnel().at(2).begun, 4);
  EXPECT_EQ(both.sessions().size(), 2u);
}

TEST(EventSummary, SkipsLinesThatAreNotEventsAndReadsOn) {
  const std::string deep =
      R"({"sink":"attribution","name":"x","params":{"a":)" + std::string(9, '[') + std::string(9, ']') + "}}";
  const struct {
    std::string line, why;
  } cases[] = {
      {"not json", "not a JSON object"},
      {"[1,2]", "not a JSON object"},
      {R"({"sink":"attribution"})", "no \"name\""},
      {R"({"sink":"attribution","name":""})", "no \"name\""},
      {R"({"name":"level_begin"})", "no \"sink\""},
      {R"({"sink":"attribution","name":")" + std::string(kMaxLineBytes, 'a') + "\"}", "longer than"},
      {deep, "nested deeper than"},
  };
  for (const auto& c : cases) {
    EventLine e;
    std::string why;
    EXPECT_FALSE(ParseEventLine(c.line, e, why)) << c.line.substr(0, 80);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    const Summary s = Read(c.line + "\n" + Line("attribution", "level_begin", R"({"level":"3"})"));
    EXPECT_EQ(s.bad(), 1);
    ASSERT_EQ(s.badNotes().size(), 1u);
    EXPECT_EQ(s.badNotes()[0].rfind("events.jsonl:1: ", 0), 0u) << s.badNotes()[0];
    EXPECT_EQ(s.funnel().at(3).begun, 1);  // the line after it is read
  }
  // A level the game cannot have is no funnel row; the event still counts.
  const Summary s = Read(Line("attribution", "level_begin", R"({"level":"0"})") +
                         Line("attribution", "level_begin", R"({"level":"1234567"})") +
                         Line("attribution", "level_begin", R"({"level":"-5"})"));
  EXPECT_TRUE(s.funnel().empty());
  EXPECT_EQ(s.counts().at("level_begin"), 3);
}

CommandRun RunTool(const std::string& args) {
  return RunCommand(std::string(TW_BINARY_DIR) + "/tools/events/tilewright-events " + args);
}

TEST(EventsTool, ReadsTheRotatedFileFirstAndAnswersItsFlags) {
  const fs::path dir = fs::path(testing::TempDir()) / ("tw-events-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The rotated file holds the first launch, the current one the second.
  const std::string all = TwoLaunches();
  const size_t split = all.find(Line("social", "activate_app", "{}", "2026-03-02 09:00:00"));
  std::ofstream(dir / "events.jsonl.1") << all.substr(0, split);
  std::ofstream(dir / "events.jsonl") << all.substr(split) << "garbage\n";  // its fourth line

  const CommandRun run =
      RunTool(dir.string() + " --png " + (dir / "s.png").string() + " --csv " + (dir / "f.csv").string());
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("events.jsonl:4: not a JSON object"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("        1  2026-03-01 10:00:00         1         1         0"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("        2  2026-03-02 09:00:00"), std::string::npos) << run.out;
  EXPECT_GT(fs::file_size(dir / "s.png"), 1000u);
  EXPECT_EQ(fs::file_size(dir / "f.csv"), std::string("level,begun,won,lost\n1,1,1,0\n2,2,0,1\n").size());

  const struct {
    std::string args;
    int code;
    std::string says;
  } flags[] = {
      {"--help", 0, "usage: tilewright-events"},
      {"--version", 0, "tilewright-events 1."},
      {"--frobnicate", 2, "unknown flag --frobnicate"},
      {"--sink both", 2, "--sink takes attribution, social or all, not 'both'"},
      {"--png", 2, "--png needs a file name"},
      {(dir / "missing").string(), 1, "cannot read " + (dir / "missing").string()},
  };
  for (const auto& f : flags) {
    const CommandRun r = RunTool(f.args);
    EXPECT_EQ(r.code, f.code) << f.args << "\n" << r.out;
    EXPECT_NE(r.out.find(f.says), std::string::npos) << f.args << "\n" << r.out;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tw
