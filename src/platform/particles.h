// A particle emitter: bursts of sprites thrown from the node's pivot, drawn through the node's
// drawing hook. Each particle's path is a closed form of its launch (position, velocity, gravity),
// so nothing is stepped per frame and a paused or skipped frame cannot change where it is.
// Launches draw from the cosmetic random stream only.
#pragma once
#include <string>
#include <vector>

#include "platform/scene.h"

namespace tw {

struct ParticleSettings {
  std::string sprite = "shape/circle";
  Color color = Color::White();
  Color endColor = Color{1, 1, 1, 0};    // blended towards over each particle's life
  float lifetime = 0.6f;                 // seconds
  float lifetimeJitter = 0.25f;          // each particle lives lifetime × (1 ± jitter)
  float speedMin = 200, speedMax = 600;  // node-local units per second
  float angle = 90;                      // direction of launch, degrees counter-clockwise from +x
  float spread = 360;                    // full width of the launch cone, degrees
  Vec2 gravity{0, -1200};                // node-local units per second squared
  float sizeStart = 28, sizeEnd = 6;
  float spin = 0;  // largest spin, degrees per second, either way
  int burst = 24;  // particles per Burst() without a count
};

class ParticleEmitter final : public NodeDrawer {
 public:
  ParticleSettings settings;

  // Throws `count` particles (settings.burst when negative) from the node's pivot.
  void Burst(int count = -1);
  // Particles still alive now.
  int alive() const;
  void Clear() { particles_.clear(); }

  void Draw(const Node& node, DrawList& out) override;
  std::unique_ptr<NodeDrawer> Clone() const override;

 private:
  struct Particle {
    double born;
    Vec2 velocity;
    float life, rotation, spin;
  };
  std::vector<Particle> particles_;
};

// The node's emitter, or nullptr.
ParticleEmitter* EmitterOf(Node* node);
// Gives the node an emitter (replacing another drawing hook) and answers it.
ParticleEmitter& AddEmitter(Node* node);

}  // namespace tw
