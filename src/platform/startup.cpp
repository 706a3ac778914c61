/*
 * Keeps one process-wide list of named steps, sorted as they are added, so a run is a plain walk
 * from front to back. Adding under a known name drops the old step, even when the order changes.
 */
#include "platform/startup.h"

#include <algorithm>
#include <vector>

namespace tw {
namespace {

struct Step {
  int order;
  std::string name;
  std::function<void()> run;
};

std::vector<Step>& Steps() {
  static std::vector<Step> steps;
  return steps;
}

}  // namespace

void StartupSteps::Add(int order, const std::string& name, std::function<void()> step) {
  auto& steps = Steps();
  std::erase_if(steps, [&](const Step& s) { return s.name == name; });
  // Lands behind steps of equal order: adding 20 to 10, 20, 30 gives 10, 20, new 20, 30.
  auto at =
      std::upper_bound(steps.begin(), steps.end(), order, [](int o, const Step& s) { return o < s.order; });
  steps.insert(at, Step{order, name, std::move(step)});
}

void StartupSteps::RunAll() {
  const auto steps = Steps();  // a step may register others
  for (const Step& s : steps) s.run();
}

void StartupSteps::Clear() { Steps().clear(); }

}  // namespace tw
