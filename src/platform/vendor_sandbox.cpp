// Settings and event file of the vendor stand-ins.
#include "platform/vendor_sandbox.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace tw {
namespace {

std::string SettingsPath() { return Resources::PersistentDataPath() + "/" + VendorSandbox::kSettingsFile; }

// The wanted type ends the sentence, so a call with "shop", "delay" and "a whole number" logs
// "sandbox.json: shop.delay must be a whole number".
void WrongType(const char* section, const char* key, const char* want) {
  Log::Error(std::string(VendorSandbox::kSettingsFile) + ": " + section + "." + key + " must be " + want);
}

}  // namespace

// Opens and parses the file anew on each call, so an edit to it shows at the next read. Callers
// get their own copy of the section. A missing file or section gives an empty object without a log
// line; a section of another type is logged too.
Json VendorSandbox::Section(const std::string& name) {
  std::ifstream in(SettingsPath(), std::ios::binary);
  if (!in) return Json::object();
  std::stringstream text;
  text << in.rdbuf();
  auto j = ParseJson(text.str());
  if (!j || !j->is_object()) {
    Log::Error(std::string(kSettingsFile) + ": not a JSON object; the sandboxes use their defaults");
    return Json::object();
  }
  auto it = j->find(name);
  if (it == j->end()) return Json::object();
  if (!it->is_object()) {
    Log::Error(std::string(kSettingsFile) + ": " + name + " must be an object");
    return Json::object();
  }
  return *it;
}

std::string VendorSandbox::EventsPath() { return Resources::PersistentDataPath() + "/" + kEventsFile; }

void VendorSandbox::AppendEvent(const std::string& sink, const std::string& name, const Json& params) {
  // In the order a reader scans a line: when, where to, what.
  nlohmann::ordered_json line;
  line["time"] = WallClock::Now().ToString();
  line["sink"] = sink;
  line["name"] = name;
  // Anything but an object is replaced by {}, so a reader of the file finds an object under
  // "params" on each line.
  line["params"] = params.is_object() ? params : Json::object();
  // Indent -1 keeps the JSON on one line, and line breaks inside strings are escaped, so one event
  // stays one line. The replace handler swaps invalid UTF-8 for a replacement character, where the
  // default handler would throw.
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  std::string path = EventsPath();
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  // Checked before writing: with a limit of 4194304 bytes, a file of 4194300 and a line of 100 is
  // moved first, and the line starts a new file. When there is no file yet, file_size sets ec and
  // the move is skipped. A failed move is not reported, and the line is appended to the old file.
  if (!ec && size + text.size() > kEventsMaxBytes) std::filesystem::rename(path, path + ".1", ec);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out || !(out << text)) Log::Error("cannot append to " + path);
}

void ReadSandboxValue(const Json& s, const char* section, const char* key, double& field) {
  auto it = s.find(key);
  if (it == s.end()) return;
  // Whole numbers pass here too; a negative one is logged and leaves the field as it was.
  if (it->is_number() && it->get<double>() >= 0)
    field = it->get<double>();
  else
    WrongType(section, key, "a number of at least 0");
}

void ReadSandboxValue(const Json& s, const char* section, const char* key, int& field) {
  auto it = s.find(key);
  if (it == s.end()) return;
  // Goes by how the number is written: 3 is taken, 3.0 is refused. Negative values are accepted,
  // unlike in the double overload.
  if (it->is_number_integer())
    field = it->get<int>();
  else
    WrongType(section, key, "a whole number");
}

void ReadSandboxValue(const Json& s, const char* section, const char* key, bool& field) {
  auto it = s.find(key);
  if (it == s.end()) return;
  if (it->is_boolean())
    field = it->get<bool>();
  else
    WrongType(section, key, "true or false");
}

void ReadSandboxValue(const Json& s, const char* section, const char* key, std::string& field) {
  auto it = s.find(key);
  if (it == s.end()) return;
  if (it->is_string())
    field = it->get<std::string>();
  else
    WrongType(section, key, "a text");
}

void CheckSandboxKeys(const Json& s, const char* section, std::initializer_list<const char*> known) {
  for (auto it = s.begin(); it != s.end(); ++it) {
    bool ok = false;
    // The key is a std::string, so this compares the text and not the pointers.
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok)
      Log::Error(std::string(VendorSandbox::kSettingsFile) + ": " + section + "." + it.key() +
                 " is not a setting");
  }
}

namespace sandbox_ui {

Node* Box(Node* parent, const char* name, Vec2 pos, Vec2 size, Color color, const char* sprite) {
  Node* n = parent->CreateChild(name);
  n->position = pos;
  n->size = size;
  Picture p;
  p.sprite = sprite;
  p.color = color;
  // Matches anywhere in the name, so a path or suffix around "round_rect" still gives a sliced
  // picture. The sprite must not be null.
  if (std::string(sprite).find("round_rect") != std::string::npos) p.type = PictureType::Sliced;
  n->picture = p;
  return n;
}

Node* Label(Node* parent, const char* name, const std::string& value, Vec2 pos, Vec2 size, float fontSize,
            Color color, const char* font) {
  Node* n = parent->CreateChild(name);
  n->position = pos;
  n->size = size;
  Text t;
  t.value = value;
  t.font = font;
  t.fontSize = fontSize;
  t.color = color;
  t.raycastTarget = false;
  n->text = t;
  return n;
}

}  // namespace sandbox_ui
}  // namespace tw
