// Screen utilities, the sprite cache, underlined link text and a spinning node.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene.h"

namespace tw {

class UIUtil {
 public:
  static std::string CountStr(int count);  // "x3"
  // Scale factor of the named canvas ("Canvas", "PopCanvas") for the current screen; 1 when absent.
  static float GetScaleFactor(const std::string& canvasName);
  // The canvas with the highest sorting order (the first found on a tie).
  static Node* GetFrontCanvas();
  // World position of the centre of a node's rectangle.
  static Vec2 GetCenterPosition(const Node* obj);
};

// Pictures by resource path, loaded once and kept for the whole run.
class ResourceManager {
 public:
  static ResourceManager& instance();
  // The sprite name when the picture exists, empty otherwise; cached either way once found.
  std::string LoadSpritWithPath(const std::string& path);
  std::unordered_map<std::string, std::string> cacheSprites;
};

struct UnderlineProperty {
  Color _color;
  Vec2 _position;
  float _width = 0, _height = 0;
  Vec2 _privot;
};

// Underlines every laid-out line of its node's text; darkens them while pressed.
class LinkText : public Behaviour {
 public:
  float text_length = 0;
  std::vector<NodeRef> underlines;
  bool underlined = false;

  void Awake() override;
  void Update(float dt) override;
  unsigned pointerMask() const override { return kPointerDown | kPointerUp; }
  void OnPointerDown(PointerEvent&) override;
  void OnPointerUp(PointerEvent&) override;
  std::unique_ptr<Behaviour> CloneBehaviour() const override { return std::make_unique<LinkText>(); }

  // The per-line properties of the current layout (public for tests).
  std::vector<UnderlineProperty> LineProperties() const;

 private:
  void Rebuild();
  size_t lastCharCount_ = 0;
};

class RotationSelf : public Behaviour {
 public:
  float rotationSpeed = 360.f;  // degrees per second, clockwise when positive
  void Update(float dt) override;
  std::unique_ptr<Behaviour> CloneBehaviour() const override {
    auto c = std::make_unique<RotationSelf>();
    c->rotationSpeed = rotationSpeed;
    return c;
  }
};

}  // namespace tw
