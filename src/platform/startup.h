// The start-up initialisation of the game's managers, in one fixed order: each module registers its
// steps at their place in the order when it registers, and the game controller runs them once.
#pragma once
#include <functional>
#include <string>

namespace tw {

class StartupSteps {
 public:
  // Steps run in ascending `order`; a step added again under its name replaces the first.
  static void Add(int order, const std::string& name, std::function<void()> step);
  static void RunAll();
  static void Clear();
};

}  // namespace tw
