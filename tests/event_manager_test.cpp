// The analytics front: every sink hears every event; the in-process record keeps only the latest.
#include "services/event_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"

namespace tw {
namespace {

TEST(EventManagerTest, TheRecordKeepsOnlyTheLatestEventsWhileSinksHearAll) {
  EventManager::ClearSent();
  Log::SetMinLevel(LogLevel::Error);  // a debug line per event
  std::vector<std::string> heard;
  int sink = EventManager::AddSink([&](const TrackedEvent& e) { heard.push_back(e.name); });
  const int total = static_cast<int>(EventManager::kSentKept) * 3 + 7;
  for (int i = 0; i < total; ++i) EventManager::Track("e" + std::to_string(i), Json{{"n", i}});
  EventManager::RemoveSink(sink);
  Log::SetMinLevel(LogLevel::Info);

  EXPECT_EQ(heard.size(), static_cast<size_t>(total));
  const auto& sent = EventManager::Sent();
  ASSERT_EQ(sent.size(), EventManager::kSentKept);
  EXPECT_EQ(sent.front().name, "e" + std::to_string(total - static_cast<int>(EventManager::kSentKept)));
  EXPECT_EQ(sent.back().name, "e" + std::to_string(total - 1));
  EXPECT_EQ(sent.back().params["n"], total - 1);
  EventManager::ClearSent();
  EXPECT_TRUE(EventManager::Sent().empty());
}

}  // namespace
}  // namespace tw
