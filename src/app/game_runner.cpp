// Game binary: flags and the frame loop.
#include "app/game_runner.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/game_app.h"
#include "core/auto_player.h"
#include "core/game_manager.h"
#include "modes/push_game_play.h"
#include "platform/app_settings.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/data_folder_lock.h"
#include "platform/engine.h"
#include "platform/frame_loop.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/settings_store.h"
#include "platform/sound.h"
#include "services/game_config_key.h"

namespace tw {

const char* GameUsage() {
  return "usage: tilewright [--headless [--fast]] [--seconds S] [--screenshot FILE.png] [--data-dir DIR]\n"
         "                  [--seed N] [--start-level N] [--autoplay] [--api-url URL]\n"
         "                  [--now \"yyyy-MM-dd HH:mm:ss\"] [--push-mode] [--verbose] [--version]";
}

namespace {
bool ParseNumber(const std::string& s, double& out) {
  try {
    size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size() && out >= 0;
  } catch (...) {
    return false;
  }
}
bool ParseWhole(const std::string& s, uint64_t& out) {
  if (s.empty() || s.size() > 19) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::stoull(s);
  return true;
}
}  // namespace

bool ParseGameOptions(const std::vector<std::string>& args, GameOptions& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fast") {
      o.fast = true;
    } else if (a == "--push-mode") {
      o.pushMode = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      if (!ParseNumber(v, o.seconds)) {
        error = "--seconds takes a number of seconds, not '" + v + "'";
        return false;
      }
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return false;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return false;
    } else if (a == "--api-url") {
      if (!value(o.apiUrl)) return false;
    } else if (a == "--now") {
      if (!value(v)) return false;
      o.now = DateTime::Parse(v);
      if (!o.now) {
        error = "--now takes a local time as \"yyyy-MM-dd HH:mm:ss\", not '" + v + "'";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v)) return false;
      uint64_t s;
      if (!ParseWhole(v, s)) {
        error = "--seed takes a whole number, not '" + v + "'";
        return false;
      }
      o.seed = s;
    } else if (a == "--start-level") {
      if (!value(v)) return false;
      uint64_t n;
      if (!ParseWhole(v, n) || n < 1 || n > 100000) {
        error = "--start-level takes a level number from 1, not '" + v + "'";
        return false;
      }
      o.startLevel = static_cast<int>(n);
    } else {
      error = "unknown flag " + a;
      return false;
    }
  }
  // In the browser every frame is one display refresh anyway: a stepped run there is one fixed
  // step per refresh, drawn as usual.
  if (o.fast && !o.headless && !HostPacesFrames()) {
    error = "--fast needs --headless";
    return false;
  }
  return true;
}

int RunGame(const GameOptions& options) {
  // What the frames use lives on the heap: in the browser this returns before the first frame.
  struct Run {
    GameOptions o;
    DataFolderLock folderLock;
    std::unique_ptr<Backend> backend;
    std::unique_ptr<Engine> engine;
    double last = 0;
    bool first = true, soundTried = false;
    int code = 0;
  };
  auto run = std::make_shared<Run>();
  run->o = options;
  const GameOptions& o = run->o;
  // The log level holds from the first line: the start-up's own diagnostics are written only when
  // logging is on (or asked for), and never onto stdout, which carries the bot's report.
  if (!GameConfigKey::isLog) Log::SetMinLevel(LogLevel::Error);
  Log::SetVerbose(o.verbose);
  if (!o.dataDir.empty()) Resources::SetPersistentDataPath(o.dataDir);
  // One copy per data folder, before anything reads or writes there.
  std::string why;
  switch (run->folderLock.Acquire(Resources::PersistentDataPath(), why)) {
    case DataFolderLock::Result::Held:
      break;
    case DataFolderLock::Result::Busy:
      std::fprintf(stderr, "tilewright: %s\n", why.c_str());
      return kExitFolderBusy;
    case DataFolderLock::Result::Unwritable:
      std::fprintf(stderr, "tilewright: %s (choose another with --data-dir)\n", why.c_str());
      return kExitFolderUnwritable;
  }
  if (o.seed) Random::Seed(*o.seed);
  // A --fast run is on a stepped clock; its wall clock steps with it, so it replays exactly.
  if (o.fast) {
    if (o.now) WallClock::Set(*o.now);
    WallClock::FollowGameTime(true);
  } else if (o.now) {
    WallClock::StartAt(*o.now);
  }
  if (!o.apiUrl.empty() && !AppSettings::OverrideApiUrl(o.apiUrl)) {
    std::fprintf(stderr, "tilewright: --api-url takes an http or https address\n%s\n", GameUsage());
    return kExitBadFlag;
  }

  BackendOptions bo;
  bo.headless = o.headless;
  run->backend = CreateSdlBackend(bo);
  if (!run->backend) {
    std::fprintf(stderr, "tilewright: cannot open the %s\n", o.headless ? "headless renderer" : "window");
    return 1;
  }
  run->engine = std::make_unique<Engine>(run->backend.get());
  Engine& engine = *run->engine;
  Node* start = GameApp::Boot(engine);
  if (!start) {
    std::fprintf(stderr, "tilewright: the start screen could not be built (see the log)\n");
    run->code = 1;
  } else {
    if (o.autoplay) {
      AutoPlayer* bot = AutoPlayer::instance();
      bot->report = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
      };
      bot->quitWhenDone = o.headless && o.seconds < 0;
      bot->pushMode = o.pushMode;
      bot->RunSetups();
    }
    // The push mode is a screen of its own over everything else; nothing in the game opens it.
    if (o.pushMode && !PushGamePlay::Open(engine.scene().root())) {
      std::fprintf(stderr, "tilewright: the push mode screen could not be built (see the log)\n");
      run->code = 1;
    }
    if (o.startLevel > 0) {
      if (GameManager* gm = GameManager::instance()) {
        if (Node* l = gm->loadingUI.get()) l->SetActive(false);
        gm->currentLevelID = o.startLevel;
        gm->GameStart();
      }
    }
    // A phone app starts with focus; a window reports it itself, the headless game does not.
    if (o.headless) engine.PushEvent({InputEvent::Type::FocusGained});
    run->last = run->backend->Seconds();
  }
  auto frame = [run] {
    const GameOptions& o = run->o;
    Engine& engine = *run->engine;
    Backend* backend = run->backend.get();
    if (engine.quitRequested()) return false;
    if (o.seconds >= 0 && engine.time() >= o.seconds - 1e-9) return false;
    // The device opens once the first picture is up and the game goes on (the music starts a
    // second after boot; a run of one frame never waits for the audio thread).
    if (!run->first && !run->soundTried) {
      run->soundTried = true;
      Sound::Init();
    }
    const double frame = 1.0 / 60.0;
    double dt = frame;
    if (run->first) {
      // The first frame comes at once, as one frame's step: there is nothing to wait for yet.
      run->last = backend->Seconds();
    } else if (!o.fast) {
      double now = backend->Seconds();
      double elapsed = now - run->last;
      if (elapsed < frame && !HostPacesFrames()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(frame - elapsed));
        now = backend->Seconds();
        elapsed = now - run->last;
      }
      run->last = now;
      dt = std::min(elapsed, 0.1);  // a stall is not played back as one huge step
    }
    // Headless frames are seen by nobody: draw only the one that is saved.
    engine.Frame(static_cast<float>(dt), !o.headless);
    run->first = false;
    // A stepped run replays exactly only if network replies keep to game time too: each one
    // lands in the frame after its request (a stalled server ends at its request's time-out).
    if (o.fast) HttpClient::WaitUntilAllIdle(std::chrono::seconds(60));
    return true;
  };
  auto done = [run, started = start != nullptr] {
    const GameOptions& o = run->o;
    if (started) {
      if (o.headless && !o.screenshot.empty()) run->engine->Draw();
      if (!o.screenshot.empty() && !run->backend->SaveScreenshot(o.screenshot)) {
        std::fprintf(stderr, "tilewright: could not write %s\n", o.screenshot.c_str());
        run->code = 1;
      }
    }
    GameApp::Shutdown();
    run->engine.reset();
    Sound::Shutdown();
    SettingsStore::Close();
    run->backend.reset();
    run->folderLock.Release();
  };
  if (!start) {
    done();
    return run->code;
  }
  RunFrameLoop(frame, done);
  return run->code;
}

}  // namespace tw
