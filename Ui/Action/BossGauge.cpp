/*
 * Turns the boss variables of the game context into bar fill, stock segments, icon and show or
 * hide animations. Update does nothing until Setup has supplied the context, frame, icon and bar.
 * It then stores displayId, displayedRate, hit and shown, which the hooks UpdateBar and UpdateIcon
 * read to move joints and swap textures. The short gauges take the health rate as it is and leave
 * the animations of their shared frame to the group, which looks at the displayId each of them
 * stored.
 */
#include "Ui/Action/BossGauge.h"

#include "Game/Context/GameCom.h"
#include "Ui/Action/ActUiBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// At a step of 1 an empty bar needs 100 updates to fill.
constexpr float kRisePerFrame = 0.01f;
constexpr const char* kIconPack = "boss_icon";
constexpr const char* kIconJoints[] = {"boss_icon_icon", "boss_icon_frame", "boss_icon_base"};

// Callers ask again on each update, so an animation already current must not be started anew.
void playUnlessCurrent(CScriptUi& element, const char* name) {
    if (!element.IsCurrentAnim(name)) {
        element.PlayAnim(name);
    }
}

bool isShowing(const CScriptUi& element) {
    return element.IsCurrentAnim("in") || element.IsCurrentAnim("loop");
}

bool hasEnded(const CScriptUi& element, const char* name) {
    return element.IsCurrentAnim(name) && element.IsEndAnim();
}

} // namespace

CBossGaugeWin::CBossGaugeWin() {
    damage.current = 1.0f;
    damage.target = 1.0f;
    damage.speed = 1.0f;
    damage.front = 1.0f;
}

CBossGaugeWin3::CBossGaugeWin3() {
    barLength = 427.0f;
    triple = 1;
}

void CBossGaugeWin::Init() {
    game = nullptr;
    catalog = nullptr;
    shown = 0;
    frame = nullptr;
    icon = nullptr;
    bar = nullptr;
    segments.fill(nullptr);
    stockCount = 0;
    barIndex = 0;
    previousBarIndex = 0;
    displayedRate = 0.0f;
    hit = 0;
    RefillDamage();
    barLength = 729.0f;
    triple = 0;
}

// The base Init writes the long bar's 729 and clears triple, so the short gauge's values have to
// follow it.
void CBossGaugeWin3::Init() {
    CBossGaugeWin::Init();
    barLength = 427.0f;
    triple = 1;
}

void CBossGaugeWin::RefillDamage() {
    damage.current = 1.0f;
    damage.target = 1.0f;
    damage.front = 1.0f;
}

// The hooks capture this, so the gauge must stay alive for as long as the bar and icon can still
// call them.
void CBossGaugeWin::Setup(CGameCom* owner, CFileCatalog* files, CActUiBase* frameElement,
                          CActUiBase* iconElement, CActUiBase* barElement,
                          const std::array<CActUiBase*, kSegmentCount>& segmentElements) {
    game = owner;
    catalog = files;
    frame = frameElement;
    icon = iconElement;
    bar = barElement;
    segments = segmentElements;
    stockCount = 0;
    displayedRate = 0.0f;
    hit = 0;
    if (bar != nullptr) {
        bar->SetHook(1, UiHook{[this](CUiBase& element, CUiBase*) { UpdateBar(element); }, bar});
    }
    if (icon != nullptr) {
        icon->SetHook(1, UiHook{[this](CUiBase& element, CUiBase*) { UpdateIcon(element); }, icon});
    }
    for (CActUiBase* segment : segments) {
        if (segment != nullptr) {
            segment->PlayAnim("off_loop");
        }
    }
}

bool CBossGaugeWin::Flag(const char* name) const {
    return game != nullptr && game->GetFlag(name) != 0;
}

// The comparison comes before displayedRate is overwritten, so hit lasts for one update per fall.
// From 0.50 with v 0.30 the rate becomes 0.30 and hit 1; from 0.30 with v 0.305 and step 1 it
// stops at 0.305 instead of overshooting to 0.31.
void CBossGaugeWin::FollowRate(float v, float step) {
    hit = displayedRate > v ? 1 : 0;
    displayedRate = displayedRate >= v ? v : std::fmin(v, displayedRate + kRisePerFrame * step);
}

void CBossGaugeWin::Update(float step) {
    if (game == nullptr || frame == nullptr || icon == nullptr || bar == nullptr) {
        return;
    }
    const std::int32_t n = frame->GetIndex();
    displayId = GetVarIntFmt(game, "DispBossID%d", n);
    const float length = game->GetVarFloat("BossHPBarLength");
    const float rate = GetVarFloatFmt(game, "BossHpRate%d", n);
    // A rate of 0 counts as no health, whatever "BossCurHp%d" still holds.
    const float hp = rate == 0.0f ? 0.0f : GetVarFloatFmt(game, "BossCurHp%d", n);
    const float max = GetVarFloatFmt(game, "BossMaxHp%d", n);
    // A bar length of nothing holds the whole health in one bar.
    const bool bars = length > 0.0f;
    // stockCount counts the bars beyond the first. With max 3000 and length 1000 it is 2; at full
    // health hp / length is 3, and the limit keeps barIndex at 2, the top bar.
    stockCount = bars ? LimitedInt(max / length - 1.0f, 0, kMaxStock) : 0;
    barIndex = bars ? LimitedInt(hp / length, 0, stockCount) : 0;
    const float start = bars ? std::fmax(static_cast<float>(barIndex) * length, 0.0f) : 0.0f;
    // The top bar ends at max, not at a multiple of length. With max 9000 and length 1000 the
    // stock is held at 5, so that bar spans 5000 to 9000. For barIndex 1, max 3000 and hp 1500 the
    // span is 1000 to 2000 and fill is 0.5.
    const float end =
        bars && barIndex < stockCount ? std::fmin(static_cast<float>(barIndex + 1) * length, max) : max;
    const float fill = end - start > 0.0f ? (hp - start) / (end - start) : 0.0f;
    damage.SetValue(fill, -1.0f, -1.0f);
    damage.Update(step);
    FollowRate(fill, step);

    const bool visible =
        (hp > 0.0f || damage.current > 0.0f) && displayId >= 0 && rate > 0.0f && IsForThisBoss();
    // The display flags are followed only during "in" and "loop"; while "out" plays, the frame
    // keeps the render state it had.
    if (isShowing(*frame)) {
        frame->setRender(!Flag("IsRealTimeDemo") && Flag("DispBossHpUi"), false);
        icon->setRender(frame->isRendered(), false);
        bar->setRender(frame->isRendered(), false);
    }
    // shown still holds the previous update's visibility, so "in" and "out" start only on a
    // change. The frame is hidden once "out" has ended, not when it begins.
    if (shown == 0 && visible) {
        RefillDamage();
        frame->PlayAnim("in");
    } else if (shown != 0 && !visible) {
        frame->PlayAnim("out");
    } else if (shown == 0 && !visible && hasEnded(*frame, "out")) {
        frame->setRender(false, true);
    }
    for (std::int32_t i = 0; i < kSegmentCount; ++i) {
        UpdateSegment(i);
    }
    // Stored after the segments have run, because UpdateSegment compares both indices to notice a
    // lost bar.
    previousBarIndex = barIndex;
    shown = visible ? 1 : 0;
}

void CBossGaugeWin::UpdateSegment(std::int32_t i) {
    CActUiBase* segment = segments[std::size_t(i)];
    if (segment == nullptr) {
        return;
    }
    const bool framed = frame->isRendered();
    segment->setRender(framed, true);
    // Segments beyond the boss's stock stay dark. As stockCount is at most 5, the segment with
    // index 5 takes this path too.
    if (i >= stockCount) {
        playUnlessCurrent(*segment, "off_loop");
        segment->setRender(false, true);
        return;
    }
    if (i < barIndex) {
        // The bars still held light up one after another.
        const CActUiBase* before = i > 0 ? segments[std::size_t(i - 1)] : nullptr;
        // Segment i waits until segment i - 1 has reached "loop", which makes the lights run
        // upwards. A null segment stops the run there.
        if (frame->IsCurrentAnim("loop") && segment->IsCurrentAnim("off_loop") &&
            (i == 0 || (before != nullptr && before->IsCurrentAnim("loop")))) {
            segment->PlayAnim("in");
            segment->setRender(framed, true);
        }
    } else if (barIndex < previousBarIndex && segment->IsCurrentAnim("loop")) {
        segment->PlayAnim("break");
    }
}

void CBossGaugeWin3::Update(float step) {
    if (game == nullptr || frame == nullptr || icon == nullptr || bar == nullptr) {
        return;
    }
    // The frame is shared by the short gauges, so its index could not tell them apart; the icon's
    // can.
    const std::int32_t n = icon->GetIndex();
    displayId = GetVarIntFmt(game, "DispBossID%d", n);
    const float rate = GetVarFloatFmt(game, "BossHpRate%d", n);
    damage.SetValue(rate, -1.0f, -1.0f);
    damage.Update(step);
    FollowRate(rate, step);
    // A real-time demo clears shown here and thereby also stops UpdateIcon, whereas the long gauge
    // merely stops rendering.
    const bool visible = displayId >= 0 && rate > 0.0f && IsForThisBoss() && !Flag("IsRealTimeDemo");
    const bool render = visible && Flag("DispBossHpUi");
    if (isShowing(*frame)) {
        frame->setRender(render, false);
    }
    icon->setRender(render, true);
    bar->setRender(render, true);
    previousBarIndex = barIndex;
    shown = visible ? 1 : 0;
}

void CBossGaugeWin::UpdateBar(CUiBase& hooked) {
    // Every element is built as a CScriptUi.
    auto& element = static_cast<CScriptUi&>(hooked);
    if (icon == nullptr || !icon->isRendered()) {
        return;
    }
    playUnlessCurrent(element, hit != 0 ? "hit" : "loop");
    if (triple != 0) {
        element.SetJointVisible("boss_hp_hitEff", 0);
    }
    element.SetJointVisible("boss_hp_eff", displayedRate > 0.0f ? 1 : 0);
    // The end joint is shifted back from the full position: 0 at rate 1, and 729 * 0.5 - 729 =
    // -364.5 at half a long bar.
    element.OffsetJoint("j_boss_gauge_end", barLength * displayedRate - barLength, 0.0f, 0.0f);
}

void CBossGaugeWin::UpdateIcon(CUiBase& hooked) {
    auto& element = static_cast<CScriptUi&>(hooked);
    if (shown == 0) {
        return;
    }
    if (hit != 0) {
        playUnlessCurrent(element, "hit");
    }
    // A running "hit" is left to finish while health remains. At 0 "dead" replaces it, even if
    // "hit" was started just above.
    if (displayedRate > 0.0f) {
        if (!element.IsCurrentAnim("loop") && !element.IsCurrentAnim("hit")) {
            element.PlayAnim("loop");
        }
    } else if (!element.IsCurrentAnim("dead") && !element.IsCurrentAnim("dead_loop")) {
        element.PlayAnim("dead");
    }
    std::int32_t number = -1;
    if (triple != 0) {
        if (element.getParent() == nullptr) {
            return;
        }
        // Short gauges begin at texture number 2, since 0 and 1 go to display ids 21 and 22: icon
        // index 0 gives "boss_icon_02".
        number = element.GetIndex() + 2;
    } else {
        // The two bosses' own icons show only while both gauges have a boss.
        const std::int32_t own = displayId == 21 ? 0 : displayId == 22 ? 1 : -1;
        const bool both =
            game != nullptr && game->GetVar("DispBossID0") >= 0 && game->GetVar("DispBossID1") >= 0;
        number = own >= 0 && both ? own : -1;
    }
    for (const char* joint : kIconJoints) {
        element.SetJointVisible(joint, number >= 0 ? 1 : 0);
    }
    if (number < 0) {
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "boss_icon_%02d", number);
    element.ChangeTexture("boss_icon_icon", FindPackTexture(catalog, kIconPack, name), 0);
}

// Works from the displayId left by each gauge's own Update; called before those, it would see the
// ids of the previous round.
void CBossGaugeWin3Group::Update() {
    bool any = false;
    for (const CBossGaugeWin3* gauge : gauges) {
        if (gauge != nullptr && gauge->IsForThisBoss()) {
            any = true;
            break;
        }
    }
    if (frame == nullptr) {
        shown = any ? 1 : 0;
        return;
    }
    if (shown == 0 && any) {
        // The short gauges' Update never refills the damage gauge, so it is done here as the frame
        // comes in.
        for (CBossGaugeWin3* gauge : gauges) {
            if (gauge != nullptr && gauge->IsForThisBoss()) {
                gauge->RefillDamage();
            }
        }
        frame->PlayAnim("in");
    } else if (shown != 0 && !any) {
        frame->PlayAnim("out");
    } else if (shown == 0 && !any && hasEnded(*frame, "out")) {
        frame->setRender(false, true);
    }
    shown = any ? 1 : 0;
}
