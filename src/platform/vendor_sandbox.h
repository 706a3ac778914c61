// What the desktop's stand-ins for the vendor SDKs share: their settings file "sandbox.json" in the
// persistent data folder, and the event file "events.jsonl" the event sinks append to.
#pragma once
#include <cstddef>
#include <string>

#include "platform/json.h"
#include "platform/scene.h"

namespace tw {

class VendorSandbox {
 public:
  static constexpr const char* kSettingsFile = "sandbox.json";
  static constexpr const char* kEventsFile = "events.jsonl";
  // Past this size the event file is moved to "events.jsonl.1" (replacing the older one).
  static constexpr size_t kEventsMaxBytes = 4u << 20;
  // A longer event line is not written (an error line says so): the file keeps its bound.
  static constexpr size_t kEventLineMaxBytes = 64u << 10;
  // The sections of the settings file; any other top-level member is named in an error line.
  static constexpr const char* kSections[] = {"ads", "sign_in", "attribution", "social"};

  // The section (an object) of the settings file, or an empty object when the file, the section or
  // its JSON is missing; a file that does not parse (or passes the JSON limits, json.h), and a
  // top-level member that is no section, is one error line for the file as it is.
  static Json Section(const std::string& name);

  // Appends one line {"time", "sink", "name", "params"} to the event file.
  static void AppendEvent(const std::string& sink, const std::string& name, const Json& params);
  static std::string EventsPath();
};

// A text setting longer than this is refused like one of the wrong type: the sandboxes pass their
// texts on into event lines and the screens.
inline constexpr size_t kSandboxMaxTextBytes = 256;

// Reads one member of a settings section, keeping `field` when the member is absent; a member of
// the wrong type is an error line naming the file, the section and the member.
void ReadSandboxValue(const Json& section, const char* sectionName, const char* key, double& field);
void ReadSandboxValue(const Json& section, const char* sectionName, const char* key, int& field);
void ReadSandboxValue(const Json& section, const char* sectionName, const char* key, bool& field);
void ReadSandboxValue(const Json& section, const char* sectionName, const char* key, std::string& field);
// Names every member of the section that is not one of `known` (a misspelt setting would otherwise
// be ignored without a word).
void CheckSandboxKeys(const Json& section, const char* sectionName, std::initializer_list<const char*> known);

// The plain pieces the sandboxes' sheets are drawn from (no templates: a sheet must show even when
// the game's data is broken). A "round_rect" sprite is drawn nine-sliced.
namespace sandbox_ui {
Node* Box(Node* parent, const char* name, Vec2 pos, Vec2 size, Color color,
          const char* sprite = "shape/rect");
Node* Label(Node* parent, const char* name, const std::string& value, Vec2 pos, Vec2 size, float fontSize,
            Color color, const char* font = "bold");
}  // namespace sandbox_ui

}  // namespace tw
