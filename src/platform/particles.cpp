// Particle bursts.
#include "platform/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/random.h"

namespace tw {
namespace {

// Gives the birth time of particles. Draw measures age by the draw list's time, so both must run
// on the same clock.
double Now() {
  Engine* e = Engine::Current();
  return e ? e->time() : 0.0;
}

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

// A negative count means the burst size from the settings; zero adds nothing but still clears out
// dead particles.
void ParticleEmitter::Burst(int count) {
  if (count < 0) count = settings.burst;
  const double now = Now();
  // Dead ones go first, so a long run of bursts keeps the list short.
  std::erase_if(particles_, [now](const Particle& p) { return now - p.born >= p.life; });
  const float deg = 3.14159265f / 180.f;
  for (int i = 0; i < count; ++i) {
    // The spread is the full width of the cone: an angle of 90 with a spread of 60 gives
    // directions from 60 to 120 degrees.
    float a = (settings.angle + EffectRandom::Range(-0.5f, 0.5f) * settings.spread) * deg;
    float speed = EffectRandom::Range(settings.speedMin, settings.speedMax);
    // Jitter is a fraction of the lifetime: 2 seconds with a jitter of 0.25 gives 1.5 to 2.5.
    float life = settings.lifetime * (1 + EffectRandom::Range(-1.f, 1.f) * settings.lifetimeJitter);
    float rotation = EffectRandom::Range(0.f, 360.f);
    float spin = EffectRandom::Range(-1.f, 1.f) * settings.spin;
    // The floor of 0.05 keeps life above zero, since Draw divides by it.
    particles_.push_back(
        {now, {std::cos(a) * speed, std::sin(a) * speed}, std::max(0.05f, life), rotation, spin});
  }
}

int ParticleEmitter::alive() const {
  const double now = Now();
  return static_cast<int>(std::count_if(particles_.begin(), particles_.end(),
                                        [now](const Particle& p) { return now - p.born < p.life; }));
}

void ParticleEmitter::Draw(const Node&, DrawList& out) {
  const double now = out.time();
  for (const Particle& p : particles_) {
    float t = static_cast<float>(now - p.born);
    if (t < 0 || t >= p.life) continue;
    float k = t / p.life;
    // The position is computed from the age alone, so it does not depend on the frame rate. A
    // velocity of 100 against a gravity of -200 gives 50 - 25 = 25 after half a second.
    Vec2 at = p.velocity * t + settings.gravity * (0.5f * t * t);
    float size = settings.sizeStart + (settings.sizeEnd - settings.sizeStart) * k;
    out.Sprite(settings.sprite, at, {size, size}, p.rotation + p.spin * t,
               Mix(settings.color, settings.endColor, k));
  }
}

// Only the settings are copied; the clone starts with no live particles.
std::unique_ptr<NodeDrawer> ParticleEmitter::Clone() const {
  auto copy = std::make_unique<ParticleEmitter>();
  copy->settings = settings;
  return copy;
}

ParticleEmitter* EmitterOf(Node* node) {
  return node ? dynamic_cast<ParticleEmitter*>(node->drawer.get()) : nullptr;
}

// Returns an existing emitter with its settings untouched; any other drawer on the node is
// replaced and destroyed. The node must not be null.
ParticleEmitter& AddEmitter(Node* node) {
  if (ParticleEmitter* e = EmitterOf(node)) return *e;
  auto e = std::make_unique<ParticleEmitter>();
  ParticleEmitter& ref = *e;
  node->drawer = std::move(e);
  return ref;
}

}  // namespace tw
