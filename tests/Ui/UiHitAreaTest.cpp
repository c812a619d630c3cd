/*
 * Checks how cursor positions, clicks, wheel turns and drags are matched against a table of
 * rectangles given in 1920 by 1080 layout units and scaled to the window. A test first walks a
 * binary document into the shared CUiTouchReader, and the hit and scroll objects then refer to its
 * rectangles by number. Mouse calls set up input that the tests read back after
 * MouseInput::frame(). Tests that do not call window() use expectations in unscaled layout units.
 */
#include "Ui/UiHitArea.h"

#include "SampleGame/Writers/UiTouchWriter.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "tests/support/MouseInput.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using TestSupport::BinaryXmlWriter;
using TestSupport::MouseInput;

void loadTable(const std::vector<std::array<std::int32_t, 4>>& rects) {
    // The document bytes live only until this function returns, while the tests use the table
    // afterwards, so Walk must leave nothing pointing into them.
    const std::vector<std::uint8_t> document = TestSupport::UiTouchAreas(rects);
    CUiTouchReader::GetInstance()->Walk(document.data(), static_cast<std::uint32_t>(document.size()));
}

void window(int width, int height) {
    Xellib::Dx11Window::getInstance()->setClientSize(width, height);
}

// Area 0 is the whole layout; 1 and 2 are side by side, 3 holds 2.
const std::vector<std::array<std::int32_t, 4>> kMenu = {
    {0, 0, 1920, 1080}, {100, 100, 400, 200}, {500, 100, 800, 200}, {450, 50, 900, 300}};

TEST(CUiTouchReader, ReadsEveryElementInDocumentOrderWithAbsentCornersAtZero) {
    BinaryXmlWriter document;
    const auto first = document.element(document.root(), 0);
    document.integer(first, 0, 1).integer(first, 1, 2).integer(first, 2, 3).integer(first, 3, 4);
    const auto child = document.element(first, 0);
    // Only attribute 2 is written here, so the other three corners have to come out as zero.
    document.integer(child, 2, 30);
    const auto second = document.element(document.root(), 0);
    // The attributes are written in reverse order to show that the number, not the position in the
    // document, picks the corner: 3 is y1 and 0 is x0.
    document.integer(second, 3, 40).integer(second, 0, 10);
    const std::vector<std::uint8_t> image = document.build();
    CUiTouchReader* table = CUiTouchReader::GetInstance();
    table->Walk(image.data(), static_cast<std::uint32_t>(image.size()));

    ASSERT_EQ(table->GetAreaCount(), 3);
    const auto same = [](const UiTouchRect& r, std::array<std::int32_t, 4> want) {
        return r.x0 == want[0] && r.y0 == want[1] && r.x1 == want[2] && r.y1 == want[3];
    };
    EXPECT_TRUE(same(table->GetTouchArea(0), {1, 2, 3, 4}));
    EXPECT_TRUE(same(table->GetTouchArea(1), {0, 0, 30, 0})) << "a child follows its parent";
    EXPECT_TRUE(same(table->GetTouchArea(2), {10, 0, 0, 40}));
    // With three areas the valid numbers are 0 to 2, so this tries one past the end and one below
    // zero.
    for (std::int32_t outside : {3, -1}) {
        try {
            table->GetTouchArea(outside);
            ADD_FAILURE() << outside;
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "invalid vector<T> subscript");
        }
    }
}

TEST(CUiHitArea, TheLayoutIsScaledToTheWindow) {
    loadTable(kMenu);
    // The scale is 1280 / 1920 = 2/3, so area 1 (100..400 x 100..200) becomes about 66.67..266.67
    // x 66.67..133.33.
    window(1280, 720);
    const CUiHitArea areas;
    struct Case {
        float x, y;
        std::int32_t area;
        bool in;
    };
    // Edges belong to the area: 1280 and 720 are inside area 0, half a pixel more is outside. An
    // area number beyond the table gives false and does not throw.
    const Case cases[] = {
        {0, 0, 0, true},
        {1280, 720, 0, true},
        {1280.5f, 10, 0, false},
        {10, 720.5f, 0, false},
        {-0.5f, 10, 0, false},
        {66.7f, 66.7f, 1, true},
        {66.6f, 100, 1, false},
        {266.6f, 133.3f, 1, true},
        {267.0f, 133.3f, 1, false},
        {10, 10, 4, false} /* no such area */,
    };
    for (const Case& c : cases) {
        EXPECT_EQ(areas.Contains(c.x, c.y, c.area), c.in) << c.x << "," << c.y << " in " << c.area;
    }
}

TEST(CUiHitArea, ClicksReportTheFirstAreaOfTheSetButNeverAreaZero) {
    loadTable(kMenu);
    // The set runs from the first number to the last, both included. The third argument is the
    // wheel area, and 0 there means none.
    const CUiHitArea menu(0, 3, 0);
    EXPECT_EQ(menu.GetAreas(), (std::vector<std::int32_t>{0, 1, 2, 3}));

    // The point lies in areas 0, 2 and 3. Area 0 is passed over and 2 precedes 3 in the set, so 2
    // is reported.
    MouseInput::leftDown(600, 150);
    MouseInput::frame();
    EXPECT_EQ(menu.GetClickedArea(), 2) << "2 comes before 3, which holds it too";
    EXPECT_TRUE(menu.IsAreaClicked(3));
    EXPECT_FALSE(menu.IsAreaClicked(1));
    EXPECT_EQ(CUiHitArea(3, 3, 0).GetClickedArea(), 3);

    MouseInput::frame(); // still held: no click this frame
    EXPECT_EQ(menu.GetClickedArea(), 0);
    EXPECT_FALSE(menu.IsClicked());
    // The cursor test needs no press, so it still holds while the click tests have gone false.
    EXPECT_TRUE(menu.IsCursorIn(2));

    // The release gets a frame of its own, so that the following press counts as a new click.
    MouseInput::leftUp(1500, 900);
    MouseInput::frame();
    MouseInput::leftDown(1500, 900);
    MouseInput::frame();
    // GetClickedArea uses 0 for no area, so a click in area 0 alone can only be seen through
    // IsAreaClicked(0) or the like.
    EXPECT_TRUE(menu.IsAreaClicked(0));
    EXPECT_TRUE(menu.IsCursorIn(0));
    EXPECT_EQ(menu.GetClickedArea(), 0) << "only area 0 holds the click";
    EXPECT_FALSE(CUiHitArea(3, 1, 0).IsClicked()) << "first > last holds nothing";
    EXPECT_TRUE(CUiHitArea(3, 1, 0).GetAreas().empty());
}

TEST(CUiHitArea, TheWheelCountsOnlyOverTheWheelArea) {
    loadTable(kMenu);
    const CUiHitArea list(1, 2, 3);
    MouseInput::move(600, 150);
    MouseInput::wheel(120);
    MouseInput::frame();
    EXPECT_TRUE(list.IsWheelUp());
    EXPECT_FALSE(list.IsWheelDown());
    EXPECT_FALSE(CUiHitArea(1, 2, 0).IsWheelUp()) << "no wheel area";
    MouseInput::wheel(-240);
    MouseInput::frame();
    EXPECT_TRUE(list.IsWheelDown());
    // No wheel call precedes this frame, so the turn of the previous frame must not carry over.
    MouseInput::frame();
    EXPECT_FALSE(list.IsWheelDown()) << "the wheel did not move this frame";
    // This point is inside area 1, a member of the set, but left of wheel area 3, which starts at
    // x 450. Being over the set is not enough.
    MouseInput::move(150, 150);
    MouseInput::wheel(120);
    MouseInput::frame();
    EXPECT_FALSE(list.IsWheelUp()) << "the cursor left the wheel area";
}

TEST(CUiHitArea, AMovedCursorReportsTheAreaUnderIt) {
    loadTable(kMenu);
    window(1280, 720); // threshold 10 x 2/3 for the squared movement
    const CUiHitArea menu(0, 2, 0);
    MouseInput::move(100, 100);
    MouseInput::frame();
    // The squared step is 2² + 1² = 5, below the threshold of about 6.67, so no area is reported
    // although the cursor is over area 1.
    MouseInput::move(102, 101); // 5
    MouseInput::frame();
    EXPECT_EQ(menu.GetMovedArea(), 0);
    // The step counts from the previous frame: 2² + 2² = 8 passes the threshold, and area 1 now
    // spans about 67..267 x 67..133.
    MouseInput::move(104, 103); // 8
    MouseInput::frame();
    EXPECT_EQ(menu.GetMovedArea(), 1);
    MouseInput::move(1000, 600);
    MouseInput::frame();
    EXPECT_EQ(menu.GetMovedArea(), 0) << "only area 0 lies there";
}

TEST(CUiScrollArea, RateFollowsTheCursorWithTheKnobCentred) {
    // Area 1: a bar 1000 high from y 50.
    loadTable({{0, 0, 1, 1}, {10, 50, 40, 1050}});
    const CUiScrollArea bar(1, 0.2f);
    struct Case {
        int y;
        float rate;
    };
    // The knob takes 0.2 of 1000, or 200, leaving 800 of travel. Centring it on the cursor gives
    // (y - 50 - 100) / 800, so y 350 yields 0.25. Results are held to 0..1, as y 0 and 1079 show.
    for (const Case& c : {Case{550, 0.5f}, Case{150, 0.0f}, Case{0, 0.0f}, Case{950, 1.0f}, Case{1079, 1.0f},
                          Case{350, 0.25f}}) {
        MouseInput::move(20, c.y);
        MouseInput::frame();
        EXPECT_FLOAT_EQ(bar.GetScrollRate(), c.rate) << c.y;
    }
    // A full-size knob leaves no travel to divide by, so the rate is 0.
    EXPECT_EQ(CUiScrollArea(1, 1.0f).GetScrollRate(), 0.0f) << "a knob filling the bar";
    // Area 0 counts as no area here: the cursor is at y 350, far below it, yet the rate is not
    // held at 1.
    EXPECT_EQ(CUiScrollArea(0, 0.2f).GetScrollRate(), 0.0f);
}

TEST(CUiScrollArea, DragsCountFromThePressWhileBothEndsLieInTheArea) {
    loadTable({{0, 0, 1, 1}, {480, 0, 1440, 1080}});
    window(1280, 720); // the area is 320..960 x 0..720
    const CUiScrollArea drag(1, 0.0f);
    MouseInput::leftDown(400, 360);
    MouseInput::frame();
    EXPECT_TRUE(drag.IsHeld());
    // Drag rates are fractions of the scaled area: (464 - 400) / 640 = 0.1 across and (288 - 360)
    // / 720 = -0.1 down.
    MouseInput::move(464, 288);
    MouseInput::frame();
    EXPECT_FLOAT_EQ(drag.GetDragRateX(), 0.1f);
    EXPECT_FLOAT_EQ(drag.GetDragRateY(), -0.1f);
    MouseInput::move(1000, 288);
    MouseInput::frame();
    EXPECT_EQ(drag.GetDragRateX(), 0.0f) << "the cursor left the area";
    MouseInput::leftUp(464, 288);
    MouseInput::frame();
    EXPECT_FALSE(drag.IsHeld());
    EXPECT_EQ(drag.GetDragRateX(), 0.0f);

    MouseInput::leftDown(100, 360); // outside
    MouseInput::frame();
    // Moving into the area with the button down does not start a drag, because the press itself
    // was outside.
    MouseInput::move(400, 360);
    MouseInput::frame();
    EXPECT_FALSE(drag.IsHeld());
    EXPECT_EQ(drag.GetDragRateX(), 0.0f);
    // An area outside the table is no area.
    EXPECT_FALSE(CUiScrollArea(7, 0.0f).IsHeld());
}

} // namespace
