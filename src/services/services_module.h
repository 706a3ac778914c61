// The services' module: their controllers and their steps of the start-up order.
#pragma once

namespace tw {

void RegisterServicesModule();

}  // namespace tw
