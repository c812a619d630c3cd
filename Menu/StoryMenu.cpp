#include "Menu/StoryMenu.h"

#include "Xellib/Source/System/Singleton.h"

namespace {

CValueCursor makeItemCursor() {
    CValueCursor cursor;
    cursor.upperBound = 2;
    cursor.boundMode = CValueCursor::kWrap;
    return cursor;
}

CValueCursor g_itemCursor = makeItemCursor();

void resetForTesting() {
    g_itemCursor = makeItemCursor();
}
const Xellib::SingletonResetRegistration g_reset(&resetForTesting);

} // namespace

CValueCursor& StoryItemCursor() {
    return g_itemCursor;
}
