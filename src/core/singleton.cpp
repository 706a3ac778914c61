// Singleton is header-only; this file keeps the game library non-empty on a bare tree.
#include "core/singleton.h"
