// Facts about the device and the app build, and opening a web or mail link.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tw {

struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct AdvertisingIdResult {
  std::string id;  // empty when the platform has none
  bool trackingEnabled = false;
  std::string error;
};

class Device {
 public:
  static std::string ProductName();  // "Tilewright"
  static std::string Version();      // the app version
  static std::string BundleId();     // the store package id (app setting "kAppBundleId")

  // "Linux" on the desktop; "Android" and "iPhone" are what phone builds (and tests) set.
  static std::string Platform();
  static void SetPlatform(std::string platform);
  static bool IsIPhone() { return Platform() == "iPhone"; }

  // The machine's product name from DMI, else "Desktop".
  static std::string Model();
  static void SetModel(std::string model);

  // A random UUID made on first use and kept in the data folder's "device_id" file.
  static std::string UniqueDeviceId();

  // Answers on the main thread (through MainQueue), never inside the call. The desktop has no
  // advertising id of its own: it answers a random id kept in "advertising_id" beside "device_id".
  static void RequestAdvertisingId(std::function<void(const AdvertisingIdResult&)> done);
  static void SetAdvertisingIdForTests(AdvertisingIdResult result);

  // Logical screen size in pixels and the part of it free of notches and bars.
  static ScreenRect Screen();  // x = y = 0
  static ScreenRect SafeArea();
  static void SetScreenSize(float width, float height);
  static void SetSafeAreaInsets(float left, float top, float right, float bottom);

  // Opens an http, https or mailto link in the desktop's handler (xdg-open, started without a
  // shell). Other schemes and malformed links are refused: answers false.
  static bool OpenURL(std::string_view url);
  // Tests and the headless game: receives accepted links instead of starting a program.
  static void SetOpenURLHook(std::function<void(const std::string&)> hook);

  // Back to the desktop defaults and a fresh read of the id files.
  static void ResetForTests();
};

}  // namespace tw
