// The shared names are header-only constants; this unit keeps the game library non-empty
// while a build holds no behaviour yet.
#include "game/world/names.h"
