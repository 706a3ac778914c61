// A screen template (data/ui/<Name>.json) instantiated with every controller of the game
// registered, as a screen opens: Templates::Instantiate, the controllers bound and created, a few
// frames run, then the screen destroyed. It may include the shipped templates by name, itself too.
// An input may carry its own shared style after a NUL byte ("<template>\0<style.json>"); otherwise
// the shipped style applies.
// Properties: nothing the sanitizers catch, no exception escapes, and nothing is left behind.
#include <memory>

#include "app/game_app.h"
#include "fuzz_support.h"
#include "json_mutator.h"
#include "platform/app_settings.h"
#include "platform/clock.h"
#include "platform/harness.h"
#include "platform/main_queue.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "platform/templates.h"

namespace {
std::string gData, gPersistent, gShippedStyle;
bool gStyleShipped = false;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace tw;
  namespace fs = std::filesystem;
  fuzz::Quiet();
  gData = fuzz::SubDir("data");
  fuzz::LinkShipped(TW_SOURCE_DATA_DIR, gData, {"Level.json", "Levels", "lang", "app_settings.json"});
  fs::create_directories(gData + "/ui");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(TW_SOURCE_DATA_DIR) / "ui", ec))
    if (e.path().filename() != "style.json")
      fs::create_symlink(e.path(), fs::path(gData) / "ui" / e.path().filename(), ec);
  gShippedStyle = fuzz::ReadFile(std::string(TW_SOURCE_DATA_DIR) + "/ui/style.json");
  Resources::SetDataDir(gData);
  gPersistent = fuzz::SubDir("screen");
  Resources::SetPersistentDataPath(gPersistent);
  SettingsStore::Open(fuzz::SubDir("settings") + "/settings.db");
  AppSettings::Reload();
  AppSettings::OverrideApiUrl("http://127.0.0.1:9");  // the discard port: refused at once
  WallClock::Set(DateTime::FromCivil(2026, 12, 23, 10, 0, 0));
  GameApp::RegisterControllers();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace tw;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const size_t split = input.find('\0');
  fuzz::WriteFile(gData + "/ui/Fuzz.json", input.substr(0, split));
  if (split != std::string_view::npos) {
    fuzz::WriteFile(gData + "/ui/style.json", input.substr(split + 1));
    gStyleShipped = false;
  } else if (!gStyleShipped) {
    fuzz::WriteFile(gData + "/ui/style.json", gShippedStyle);
    gStyleShipped = true;
  }
  fuzz::EmptyDir(gPersistent);
  SettingsStore::DeleteAll();
  Templates::ClearCache();
  Random::Seed(1234);

  {
    auto harness = std::make_unique<Harness>(false);
    Node* scratch = harness->scene().CreateCanvas("Scratch", 0);
    if (Node* screen = Templates::Instantiate("Fuzz", scratch)) {
      for (int i = 0; i < 3; ++i) harness->Frame();
      screen->Destroy();
      harness->Frame();
    }
    TW_FUZZ_CHECK(scratch->childCount() == 0);
    GameApp::Shutdown();
  }
  MainQueue::Drain();
  return 0;
}
