/*
 * Sends named speed factors to a table through a hub and records each product it publishes under
 * UpdatePawnSpeed. The table's handlers sit on a child hub that dies before the last send, which
 * therefore publishes nothing.
 */
#include "Game/Character/PawnSpeedTable.h"

#include "Xellib/Source/System/Event.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CPawnSpeedTable, PublishesTheProductOfTheNamedFactorsAfterEachChange) {
    CEvent hub;
    std::vector<float> published;
    hub.Bind("UpdatePawnSpeed", [&published](void* data) {
        published.push_back(*static_cast<float*>(data));
        return false;
    });
    CPawnSpeedTable table;
    {
        CEvent holder;
        hub.AddChild(&holder);
        table.Bind(&holder);
        table.Bind(&holder); // once only: a second binding would publish twice
        PawnSpeedEntry cool{"Cool", 1.35f};
        hub.Send("AddPawnSpeed", &cool);
        cool.rate = 1.0f;
        hub.Send("AddPawnSpeed", &cool);
        PawnSpeedEntry slow{"Slow", 0.5f};
        PawnSpeedEntry fast{"Fast", 2.0f};
        hub.Send("AddPawnSpeed", &slow);
        hub.Send("AddPawnSpeed", &fast);
        PawnSpeedEntry unnamed{CHashWrap(), 3.0f};
        hub.Send("AddPawnSpeed", &unnamed);
        CHashWrap absent("Absent");
        hub.Send("RemovePawnSpeed", &absent);
        CHashWrap slowName("Slow");
        hub.Send("RemovePawnSpeed", &slowName);
        // Cool gives 1.35 and is then replaced by 1.0, Slow makes 0.5, and Fast brings 0.5 * 2.0 =
        // 1.0. Removing Slow leaves 2.0. The unnamed 3.0 never enters the product.
        EXPECT_EQ(published, (std::vector<float>{1.35f, 1.0f, 0.5f, 1.0f, 1.0f, 2.0f}));
    }
    PawnSpeedEntry late{"Late", 4.0f};
    hub.Send("AddPawnSpeed", &late); // the handlers went with their holder
    EXPECT_EQ(published.size(), 6u);
}

} // namespace
