// Settings and event file of the vendor stand-ins.
#include "platform/vendor_sandbox.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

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

// A member name from the file as an error line shows it: short and printable.
std::string Shown(const std::string& key) {
  std::string out;
  for (unsigned char c : key.substr(0, 64)) out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
  return key.size() > 64 ? out + "..." : out;
}

// A fault of the file as a whole, logged once for the file as it now is: every sandbox reads its
// section at start, and one broken file is one line, not one per sandbox.
void FileFault(const std::string& text, const std::string& what) {
  static std::string file;
  static std::set<std::string> reported;
  std::string key = SettingsPath() + '\0' + std::to_string(std::hash<std::string>{}(text));
  if (key != file) {
    file = std::move(key);
    reported.clear();
  }
  if (reported.insert(what).second) Log::Error(std::string(VendorSandbox::kSettingsFile) + ": " + what);
}

}  // namespace

Json VendorSandbox::Section(const std::string& name) {
  std::string why;
  auto text = ReadFileText(SettingsPath(), &why);
  if (!text) {
    if (why != "missing") FileFault("", why + "; the sandboxes use their defaults");
    return Json::object();
  }
  auto j = ParseJson(*text, &why);
  if (!j || !j->is_object()) {
    FileFault(*text, (j ? std::string("not a JSON object") : why) + "; the sandboxes use their defaults");
    return Json::object();
  }
  for (auto it = j->begin(); it != j->end(); ++it)
    if (std::find(std::begin(kSections), std::end(kSections), it.key()) == std::end(kSections))
      FileFault(*text, Shown(it.key()) + " is not a section (ads, sign_in, attribution, social)");
  auto it = j->find(name);
  if (it == j->end()) return Json::object();
  if (!it->is_object()) {
    Log::Error(std::string(kSettingsFile) + ": " + name + " must be an object");
    return Json::object();
  }
  // Taken out, not copied: the document goes away here anyway.
  Json section = std::move(*it);
  return section;
}

std::string VendorSandbox::EventsPath() { return Resources::PersistentDataPath() + "/" + kEventsFile; }

void VendorSandbox::AppendEvent(const std::string& sink, const std::string& name, const Json& params) {
  // In the order a reader scans a line: when, where to, what.
  nlohmann::ordered_json line;
  line["time"] = WallClock::Now().ToString();
  line["sink"] = sink;
  line["name"] = name;
  line["params"] = params.is_object() ? params : Json::object();
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  std::string path = EventsPath();
  // Such a line could only come from a text taken whole from some file; it would push the file past
  // its bound however often it is moved aside.
  if (text.size() > kEventLineMaxBytes) {
    Log::Error("event " + name.substr(0, 64) + " not written to " + path + ": its line has " +
               std::to_string(text.size()) + " bytes, more than " + std::to_string(kEventLineMaxBytes));
    return;
  }
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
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
  if (it->is_string() && it->get_ref<const std::string&>().size() <= kSandboxMaxTextBytes)
    field = it->get<std::string>();
  else
    WrongType(section, key, ("a text of at most " + std::to_string(kSandboxMaxTextBytes) + " bytes").c_str());
}

void CheckSandboxKeys(const Json& s, const char* section, std::initializer_list<const char*> known) {
  for (auto it = s.begin(); it != s.end(); ++it) {
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok)
      Log::Error(std::string(VendorSandbox::kSettingsFile) + ": " + section + "." + Shown(it.key()) +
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
