// The map data's module: its step of the start-up order.
#pragma once

namespace tw {

void RegisterMapsModule();

}  // namespace tw
