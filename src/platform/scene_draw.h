// Turns the scene into triangles for a drawing back end.
#pragma once
#include "platform/render.h"
#include "platform/scene.h"

namespace tw {

struct DrawStats {
  int nodes = 0;
  int quads = 0;
  int batches = 0;
};

// Draws every canvas in sorting order; `pressedButton` (may be null) is drawn a little darker;
// `time` (engine seconds) drives drawing hooks that animate by time.
DrawStats DrawScene(Scene& scene, RenderBackend& backend, const Node* pressedButton, double time = 0);

}  // namespace tw
