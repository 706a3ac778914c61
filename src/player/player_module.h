// The records' module: its controllers and its steps of the start-up order.
#pragma once

namespace tw {

void RegisterPlayerModule();

}  // namespace tw
