// Device facts on the desktop: DMI model, ids kept in the data folder, links through link_opener.h.
#include "platform/device.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>

#include "platform/app_settings.h"
#include "platform/app_version.h"
#include "platform/engine_state.h"
#include "platform/link_opener.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace tw {
namespace fs = std::filesystem;
namespace {

// Kept per EngineState, so what one state sets or caches does not show in another.
struct State {
  std::string platform = "Linux";
  std::optional<std::string> model;
  // Ids by data folder, so that a test switching folders sees that folder's ids.
  std::map<std::string, std::string> ids;
  // When set, it is answered in place of the stored id, and no id file is read or made for the
  // request.
  std::optional<AdvertisingIdResult> adIdForTests;
  float width = 720, height = 1280;
  float insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
  std::function<void(const std::string&)> openHook;
};

State& S() { return EngineState::Current().Get<State>(); }

std::string Trim(std::string s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.back())) s.pop_back();
  size_t i = 0;
  while (i < s.size() && space(s[i])) ++i;
  return s.substr(i);
}

std::string NewUuid() {
  // Not the game's seeded engine: an id must differ between devices even when runs are seeded.
  std::random_device rd;
  unsigned char b[16];
  for (auto& x : b) x = static_cast<unsigned char>(rd());
  // The masks keep the random low bits and force the marker bits: 0xa7 becomes 0x47 here, and 0xff
  // becomes 0xbf below.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  // 32 hex digits, 4 hyphens and the closing zero.
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return out;
}

// Accepts 1 to 128 printable ASCII characters without blanks. The UUID form is not demanded, so an
// id of another shape already in the file is kept.
bool PlausibleId(const std::string& id) {
  if (id.empty() || id.size() > 128) return false;
  for (unsigned char c : id)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

// The id kept in `name` under the data folder; made and written on first use.
std::string StoredId(const char* name) {
  fs::path path = fs::path(Resources::PersistentDataPath()) / name;
  std::string cacheKey = path.string();
  State& s = S();
  // Once cached, an id is not read from disk again until ResetForTests, even if its file changes.
  if (auto it = s.ids.find(cacheKey); it != s.ids.end()) return it->second;

  std::string id;
  if (std::ifstream in(path); in) {
    std::getline(in, id);
    id = Trim(id);
  }
  // A missing, empty or damaged file ends up here alike and is replaced by a new id.
  if (!PlausibleId(id)) {
    id = NewUuid();
    fs::path tmp = path;
    // Written beside the target and then renamed over it, so a process stopped midway leaves no
    // half-written id under the real name.
    tmp += ".tmp";
    std::error_code ec;
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << id << "\n";
      out.flush();
      // Checked after the flush, so that a full disk shows up here and the rename is skipped. The
      // block then closes the file before it is renamed.
      if (!out) ec = std::make_error_code(std::errc::io_error);
    }
    if (!ec) fs::rename(tmp, path, ec);
    if (ec) Log::Error(std::string("cannot store ") + name + ": " + ec.message());
  }
  // Cached even when storing failed, so callers keep getting one id for as long as this state
  // holds it.
  s.ids[cacheKey] = id;
  return id;
}

std::string ReadDmiModel() {
  std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
  std::string line;
  if (in) std::getline(in, line);
  line = Trim(line);
  // A missing file leaves the line empty, so it takes this way out too.
  if (line.empty() || line.size() > 128) return "Desktop";
  for (unsigned char c : line)
    if (c < 0x20 || c == 0x7f) return "Desktop";
  return line;
}

bool AcceptableLink(std::string_view url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;  // links arrive escaped; raw blanks mean a fault
  if (StartsWithNoCase(url, "http://")) return url.size() > 7;
  if (StartsWithNoCase(url, "https://")) return url.size() > 8;
  if (StartsWithNoCase(url, "mailto:")) return url.size() > 7;
  return false;
}

}  // namespace

std::string Device::ProductName() { return "Tilewright"; }
std::string Device::Version() { return AppVersion(); }
std::string Device::BundleId() { return AppSettings::AppBundleId(); }

std::string Device::Platform() { return S().platform; }
void Device::SetPlatform(std::string platform) { S().platform = std::move(platform); }

std::string Device::Model() {
  State& s = S();
  // DMI is read at the first call only; a model given through SetModel beforehand means it is not
  // read at all.
  if (!s.model) s.model = ReadDmiModel();
  return *s.model;
}
void Device::SetModel(std::string model) { S().model = std::move(model); }

std::string Device::UniqueDeviceId() { return StoredId("device_id"); }

void Device::RequestAdvertisingId(std::function<void(const AdvertisingIdResult&)> done) {
  if (!done) return;
  AdvertisingIdResult result;
  if (S().adIdForTests) {
    result = *S().adIdForTests;
  } else {
    result.id = StoredId("advertising_id");
    result.trackingEnabled = true;
  }
  // The callback owns its copy of the result, so a later SetAdvertisingIdForTests does not alter
  // an answer already queued. It runs when the queue is drained, as Engine::Frame does each frame.
  MainQueue::Post([done = std::move(done), result = std::move(result)] { done(result); });
}

void Device::SetAdvertisingIdForTests(AdvertisingIdResult result) { S().adIdForTests = std::move(result); }

ScreenRect Device::Screen() { return {0, 0, S().width, S().height}; }

ScreenRect Device::SafeArea() {
  const State& s = S();
  // Insets wider than the screen give zero, not a negative size: 720 - 400 - 400 becomes 0, while
  // x stays 400.
  float w = std::max(0.f, s.width - s.insetLeft - s.insetRight);
  float h = std::max(0.f, s.height - s.insetTop - s.insetBottom);
  return {s.insetLeft, s.insetTop, w, h};
}

void Device::SetScreenSize(float width, float height) {
  S().width = width;
  S().height = height;
}

void Device::SetSafeAreaInsets(float left, float top, float right, float bottom) {
  State& s = S();
  s.insetLeft = left;
  s.insetTop = top;
  s.insetRight = right;
  s.insetBottom = bottom;
}

bool Device::OpenURL(std::string_view url) {
  if (!AcceptableLink(url)) {
    Log::Error("OpenURL: refused a link that is not http, https or mailto");
    return false;
  }
  std::string link(url);
  // The hook comes after the link check, so tests see the same refusals as the real opener. With a
  // hook set the answer is true whatever the hook does.
  if (S().openHook) {
    S().openHook(link);
    return true;
  }
  return OpenWithSystem(link);
}

void Device::SetOpenURLHook(std::function<void(const std::string&)> hook) { S().openHook = std::move(hook); }

// Drops the cached ids, model, hook and screen settings but leaves the id files, so ids stored
// there are read back on next use.
void Device::ResetForTests() { S() = State{}; }

}  // namespace tw
