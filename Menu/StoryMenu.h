#pragma once

#include "Menu/ValueCursor.h"

// The story menu's item cursor, shared by every story menu: New Game, Continue, Chapter select (0..2),
// wrapping; built before the program starts. Update thread.
CValueCursor& StoryItemCursor();
