// The pop-up layer's module: the pop-up manager, alerts, toasts, sound and coin flights.
#pragma once

namespace tw {

void RegisterUiModule();

}  // namespace tw
