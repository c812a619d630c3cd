/*
 * Runs one player's set of HUD gauges: frame, HP, face, aura, items, special gauges and cracks.
 * Setup stores pointers to elements it does not own and hooks the HP gauge; Open starts the
 * animations and calls Refresh, which brings the parts up to date from the player's variables. The
 * HP digits take another path: Refresh only finds their pictures and sets digitsShown, and the
 * hook then calls SyncDigits to fill the joints. Close hides the set but keeps the elements, so it
 * can be opened again, while Release removes the hook and clears everything.
 */
#include "Ui/Action/PlayerGaugeSet.h"

#include "Game/Context/GameCom.h"
#include "Ui/Action/ActUiBase.h"
#include "Ui/Action/WeaponUi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

constexpr const char* kFaceIcons[] = {"ui_action_player_000", "ui_action_player_001", "ui_action_player_002"};
constexpr const char* kItemIcons[] = {"itemIcon_01", "itemIcon_02", "itemIcon_03"};
constexpr const char* kDigitJoints[] = {"num_00", "num_01", "num_02", "num_03", "num_04"};
constexpr const char* kExcEnabled[] = {"EnablePlayer%dEXC1", "EnablePlayer%dEXC2", "EnablePlayer%dEXC3"};
constexpr const char* kGaugeFrames[] = {"ui_action_gauge_frame_01", "ui_action_gauge_frame_02",
                                        "ui_action_gauge_frame_03"};
// HP shown as digits: at most nine of them, never negative.
constexpr double kMaxShownHp = 999999999.0;

// The second name is the loop that follows the first animation; once that loop is current, the
// first must not start again.
void playUnless(CActUiBase& element, const char* name, const char* alsoCurrent = nullptr) {
    if (!element.IsCurrentAnim(name) && (alsoCurrent == nullptr || !element.IsCurrentAnim(alsoCurrent))) {
        element.PlayAnim(name);
    }
}

// A null x leaves the horizontal offset as it is, and an element without the joint is left
// unchanged.
void setUv(CActUiBase& element, const char* joint, const float* x, float y) {
    if (UI_JOINT_PARAM* param = element.GetJointParam(element.GetJointIndex(joint))) {
        if (x != nullptr) {
            param->UvOffset.x = *x;
        }
        param->UvOffset.y = y;
        param->UvOffset.w = 0.0f;
    }
}

// The ceiling of a float HP as a whole number, limited to what the digits show; NaN shows 0.
std::int64_t shownHp(float hp) {
    // Rounded up so that a remainder such as 0.2 shows as 1, not as 0.
    const double value = std::ceil(static_cast<double>(hp));
    // Written as a negation because a comparison with NaN is false; NaN thus ends here with zero
    // and negative values.
    if (!(value > 0.0)) {
        return 0;
    }
    // The limit is applied before the conversion, since converting a double beyond the range of
    // int64 is undefined.
    return static_cast<std::int64_t>(std::min(value, kMaxShownHp));
}

} // namespace

void CPlayerGaugeSet::Setup(CGameCom* owner, CFileCatalog* files, const Elements& list) {
    game = owner;
    catalog = files;
    elements = list;
    built = 1;
    open = 0;
    digitsShown = 0;
    if (elements.hpGauge != nullptr) {
        // The hook captures this object's address, so the object must not move or be destroyed
        // before Release.
        elements.hpGauge->SetSyncHook(UiHook{[this](CUiBase&, CUiBase*) { SyncDigits(); }});
    }
}

void CPlayerGaugeSet::Release() {
    if (elements.hpGauge != nullptr) {
        // Must come before the reset below, which drops the pointer to the gauge and would leave
        // the hook installed.
        elements.hpGauge->SetSyncHook({});
    }
    *this = {};
}

// Player, Slot and the Update methods use the game and the elements without testing them. Open,
// Close and Refresh therefore check here first.
bool CPlayerGaugeSet::AllElements() const {
    const Elements& e = elements;
    const auto present = [](const auto& group) {
        return std::all_of(group.begin(), group.end(), [](const CActUiBase* w) { return w != nullptr; });
    };
    return game != nullptr && e.frame != nullptr && e.hpGauge != nullptr && e.faceGauge != nullptr &&
           e.aura != nullptr && e.excBase != nullptr && e.bougaGauge != nullptr && present(e.items) &&
           present(e.excEffects) && present(e.excGauges);
}

std::int32_t CPlayerGaugeSet::Player() const {
    const std::int32_t current = elements.frame->GetCurrentPlayer();
    // The set with frame index 0 shows the current player, the other one the partner: 3 - 1 is 2
    // and 3 - 2 is 1.
    return elements.frame->GetIndex() == 0 ? current : 3 - current;
}

const CPlayerSlot& CPlayerGaugeSet::Slot() const {
    return Player() == 1 ? game->player1 : game->player2;
}

void CPlayerGaugeSet::Open() {
    if (built == 0 || !AllElements()) {
        return;
    }
    Elements& e = elements;
    // Taken before Refresh, which would otherwise treat a different stored id as a change of
    // character.
    characterId = Slot().characterIndex;
    e.frame->setRender(true, true);
    e.frame->PlayAnim("in");
    e.faceGauge->PlayAnim("loop");
    e.aura->ResetDisplay();
    e.aura->setRender(true, false);
    for (CActUiBase* item : e.items) {
        item->ResetDisplay();
    }
    e.excBase->setRender(true, false);
    e.excBase->PlayAnim("loop");
    for (CActUiBase* gauge : e.excGauges) {
        gauge->setRender(true, false);
        gauge->PlayAnim("loop");
    }
    e.bougaGauge->setRender(true, false);
    // Must be set before the call, as Refresh returns at once while the set is closed.
    open = 1;
    Refresh();
}

void CPlayerGaugeSet::Close() {
    if (built == 0 || !AllElements()) {
        return;
    }
    Elements& e = elements;
    e.frame->setRender(false, false);
    e.frame->PlayAnim("out");
    e.hpGauge->setRender(false, false);
    e.hpGauge->PlayAnim("loop");
    e.faceGauge->setRender(false, false);
    e.faceGauge->ResetDisplay();
    e.aura->setRender(false, false);
    e.aura->ResetDisplay();
    for (CActUiBase* item : e.items) {
        item->setRender(false, false);
        item->PlayAnim("out");
        // Puts the item at the end of "out" right away instead of letting it play.
        item->SkipAnimToEnd();
    }
    e.bougaGauge->setRender(false, false);
    open = 0;
    // Makes SyncDigits return at once, since the hook stays installed after closing.
    digitsShown = 0;
}

void CPlayerGaugeSet::Refresh() {
    if (built == 0 || open == 0 || !AllElements()) {
        return;
    }
    Elements& e = elements;
    // The digits stay off until UpdateIcons has found their pictures. A return before that, for a
    // hidden set or a new character, leaves them unsynced.
    digitsShown = 0;
    main = e.frame->GetIndex() == 0 ? 1 : 0;
    bool visible = e.frame->isRendered() && !e.frame->Flag("IsPauseFreeCamera");
    if (main == 0) {
        const std::int32_t partner = game->player2.characterIndex;
        // The partner's set needs a second character: an index of -1, or the same one as player 1,
        // hides it.
        visible = visible && partner != -1 && partner != game->player1.characterIndex;
        for (std::int32_t joint = 0; joint < e.faceGauge->GetJointCount(); ++joint) {
            Xellib::Vector4& color = e.faceGauge->GetJointParam(joint)->Color;
            // The partner's face gauge is dimmed to half colour.
            color.x = color.y = color.z = 0.5f;
        }
    }
    for (CActUiBase* element : {e.hpGauge, e.faceGauge, e.aura, e.bougaGauge}) {
        element->setRender(visible, false);
    }
    for (CActUiBase* item : e.items) {
        item->setRender(visible, false);
    }
    e.hpGauge->SetJointVisible("hp_gauge_lr", 0);
    if (!visible) {
        return;
    }
    const std::int32_t id = Slot().characterIndex;
    if (id != characterId) {
        // Storing the new id makes this branch run once per change. The item, crack and icon
        // updates are left to the next Refresh, which finds the ids equal.
        characterId = id;
        playUnless(*e.frame, "change01", "loop01");
        for (CActUiBase* gauge : e.excGauges) {
            gauge->setRender(false, false);
        }
        UpdateSpecialGauges();
        return;
    }
    UpdateSpecialGauges();
    UpdateItemStock();
    UpdateBouga();
    UpdateIcons();
}

void CPlayerGaugeSet::UpdateSpecialGauges() {
    Elements& e = elements;
    const std::int32_t p = Player();
    const bool bouga = GetVarFlagFmt(game, "Player%dBouga", p) != 0;
    const float bousou = GetVarFloatFmt(game, "Player%dCurBousouRate", p);
    // The "Bouga" flag wins over a full rate: 2 while it is set, 1 for a rate of 1 or more,
    // otherwise 0.
    const std::int32_t face = bouga ? 2 : (bousou >= 1.0f ? 1 : 0);
    const bool changing = e.frame->IsCurrentAnim("change01");

    static const char* const kRate[] = {"Player%dCurEXCpRate1", "Player%dCurEXCpRate2",
                                        "Player%dCurEXCpRate3"};
    for (std::size_t n = 0; n < 3; ++n) {
        CActUiBase& gauge = *e.excGauges[n];
        if (GetVarFlagFmt(game, kExcEnabled[n], p) == 0) {
            gauge.setRender(false, false);
            continue;
        }
        const float rate = GetVarFloatFmt(game, kRate[n], p);
        gauge.setRender(rate > 0.0f, false);
        CActUiBase& effect = *e.excEffects[n];
        // excFull remembers that the gauge was full, so the effect and the sound come once on
        // reaching 1 and again only after the rate has dropped below 1. During a character change
        // the flag is set without either, so a gauge that is already full stays quiet afterwards
        // too.
        if (rate >= 1.0f && excFull[n] == 0) {
            excFull[n] = 1;
            effect.setRender(e.faceGauge->isRendered(), false);
            if (!changing) {
                effect.PlayAnim("eff");
                PlayHudSe("sys_exc_gauge_max");
            }
        } else if (rate < 1.0f && excFull[n] != 0) {
            excFull[n] = 0;
            effect.setRender(false, false);
            effect.ResetDisplay();
        }
    }

    // The offset falls from 0.5 at rate 0 to 0 at rate 1; a rate of 0.4 gives 0.3. A running
    // change uses 0.5, the same as rate 0.
    const float heal = changing ? 0.5f : 0.5f - 0.5f * GetVarFloatFmt(game, "Player%dAutoHeelMaxHpRate", p);
    setUv(*e.hpGauge, "hp_gauge_d", &heal, 0.0f);

    CActUiBase& faceGauge = *e.faceGauge;
    CActUiBase& aura = *e.aura;
    if (face == 0) {
        playUnless(faceGauge, "loop");
        playUnless(aura, "out");
    } else if (face == 1) {
        playUnless(faceGauge, "face_max", "face_max_loop");
        playUnless(aura, "out");
    } else {
        // The aura is started together with the face only when this state begins; later calls
        // merely keep both going.
        if (!faceGauge.IsCurrentAnim("bouga") && !faceGauge.IsCurrentAnim("bouga_loop")) {
            faceGauge.PlayAnim("bouga");
            aura.PlayAnim("in");
        }
        playUnless(aura, "in", "loop");
    }

    // Capped at 1, so the edge offset ends at 0.2; a rate of 0 gives -0.3.
    const float edge = std::min(bouga ? GetVarFloatFmt(game, "Player%dBougaRate", p) : bousou, 1.0f);
    setUv(faceGauge, "face_gauge_edge", nullptr, 0.5f * edge - 0.3f);
}

void CPlayerGaugeSet::UpdateItemStock() {
    Elements& e = elements;
    const bool player1 = e.hpGauge->Flag("UsePlayer1");
    const std::int32_t index = e.hpGauge->GetIndex();
    // Index 0 means player 1 while "UsePlayer1" is set and player 2 otherwise; index 1 is the
    // reverse.
    const std::int32_t p = (index == 0 && player1) || (index == 1 && !player1) ? 1 : 2;
    const bool changing = e.frame->IsCurrentAnim("change01");
    char name[64];
    for (std::int32_t n = 1; n <= 3; ++n) {
        std::snprintf(name, sizeof name, "Player%dItemRate%d", p, n);
        const float r = game->GetVarFloat(name);
        CActUiBase& item = *e.items[std::size_t(n - 1)];
        // Each item's rate is split into thirds: 0.7 keeps "loop0", 0.5 leads to "loop1", 0.2 to
        // "loop2" and 0 to "out". A rate exactly on a bound takes the lower step.
        if (r > 2.0f / 3.0f) {
            playUnless(item, "in", "loop0");
        } else if (r > 1.0f / 3.0f) {
            playUnless(item, "0to1", "loop1");
        } else if (r > 0.0f) {
            playUnless(item, "1to2", "loop2");
        } else {
            playUnless(item, "out");
        }
        // During a character change an empty item jumps to the end of "out", so its disappearance
        // is not played for the new character.
        if (changing && item.IsCurrentAnim("out")) {
            item.SkipAnimToEnd();
        }
    }
}

void CPlayerGaugeSet::UpdateBouga() {
    CActUiBase& gauge = *elements.bougaGauge;
    const std::int32_t p = Player();
    const float rate = GetVarFloatFmt(game, "Player%dBougaRate", p);
    // Kept to detect a rise: going from 0.35 to 0.45 lifts the level from 1 to 2 and plays
    // "countUp".
    const std::int32_t previous = bougaLevel;
    // Five steps of 0.2 give the levels 0 to 4, so 0.5 is level 2. Zero, negative and NaN rates
    // give -1, for no crack.
    bougaLevel = !(rate > 0.0f) ? -1
                                : (rate < 0.2f   ? 0
                                   : rate < 0.4f ? 1
                                   : rate < 0.6f ? 2
                                   : rate < 0.8f ? 3
                                                 : 4);
    // The order is the priority: "break" comes before "off", and both before the level animations.
    // With level -1 and no earlier case, the current animation stays.
    if (GetVarFlagFmt(game, "Player%dBouga", p) != 0) {
        playUnless(gauge, "break");
    } else if (GetVarFlagFmt(game, "Player%dBousou", p) == 0) {
        playUnless(gauge, "off");
    } else if (bougaLevel > previous) {
        playUnless(gauge, "countUp");
    } else if (bougaLevel >= 0) {
        // "countUp" is also accepted here, so an unchanged level does not cut it short.
        playUnless(gauge, "loop", "countUp");
    }
    if (elements.frame->IsCurrentAnim("change01")) {
        gauge.SkipAnimToEnd();
    }
}

void CPlayerGaugeSet::UpdateIcons() {
    Elements& e = elements;
    // A negative id has no icon and would give a negative array index, so the old face stays.
    if (characterId >= 0) {
        e.faceGauge->ChangeTexture("face_icon",
                                   FindPackTexture(catalog, "player_icon", kFaceIcons[characterId % 3]), 0);
    }
    for (std::size_t n = 0; n < 3; ++n) {
        e.items[n]->ChangeTexture("itemIcon", FindPackTexture(catalog, "pausemenu_icon", kItemIcons[n]), 0);
    }
    // The HP gauge's frame shows the highest ecstasy stock the player has opened; with none it stays.
    const std::int32_t p = Player();
    // Counts from 2 down to 0 and stops at the first enabled stock. The decrement sits in the
    // condition because an unsigned index cannot go below 0.
    for (std::size_t n = std::size(kExcEnabled); n-- > 0;) {
        if (GetVarFlagFmt(game, kExcEnabled[n], p) != 0) {
            e.hpGauge->ChangeTexture("gauge_frame", FindPackTexture(catalog, "hpgauge_base", kGaugeFrames[n]),
                                     0);
            break;
        }
    }
    FindDigitPictures();
    // Set only after the pictures are found, because SyncDigits reads them as soon as this is 1.
    digitsShown = 1;
    // Level 2 selects "crack_02" and "crack_eff_02". At -1 the last textures stay, as there is no
    // picture for it.
    if (bougaLevel >= 0) {
        char crack[32];
        char flash[32];
        std::snprintf(crack, sizeof crack, "crack_%02d", bougaLevel);
        std::snprintf(flash, sizeof flash, "crack_eff_%02d", bougaLevel);
        e.bougaGauge->ChangeTexture("crack_00", FindPackTexture(catalog, "bouga_crack", crack), 0);
        e.bougaGauge->ChangeTexture("crack_eff_00", FindPackTexture(catalog, "bouga_crack", flash), 0);
    }
}

void CPlayerGaugeSet::FindDigitPictures() {
    // The order of the rows is fixed by the index chosen in SyncDigits: red, normal, maximum.
    static const char* const kPatterns[] = {"num_hp_red_%d", "num_hp_%d", "num_hp_max_%d"};
    for (std::size_t c = 0; c < digitPictures.size(); ++c) {
        for (std::size_t d = 0; d < 10; ++d) {
            char texture[32];
            std::snprintf(texture, sizeof texture, kPatterns[c], static_cast<int>(d));
            digitPictures[c][d] = FindPackTexture(catalog, "hpgauge_num", texture);
        }
    }
}

void CPlayerGaugeSet::SyncDigits() {
    if (digitsShown == 0) {
        return;
    }
    CActUiBase& gauge = *elements.hpGauge;
    const std::int32_t p = Player();
    const std::int64_t hp = shownHp(GetVarFloatFmt(game, "Player%dCurHp", p));
    const float rate = GetVarFloatFmt(game, "Player%dHpRate", p);
    // A rate of 0.2 or less takes the red row and 1 or more the maximum row; everything between,
    // and NaN, takes the normal one.
    const auto& pictures = digitPictures[rate <= 0.2f ? 0 : (rate >= 1.0f ? 2 : 1)];
    char digits[16];
    // The value is neither negative nor longer than nine digits, so it fits the buffer and holds
    // only the characters 0 to 9, which the picture index below relies on.
    const std::int32_t length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(hp));
    for (std::int32_t j = 0; j < 5; ++j) {
        const char* joint = kDigitJoints[j];
        // Digits fill the joints from "num_00" on: 350 puts 3, 5 and 0 on the first three and
        // hides the last two.
        if (j >= length) {
            gauge.SetJointVisible(joint, 0);
            continue;
        }
        gauge.SetJointVisible(joint, 1);
        gauge.ChangeTexture(joint, pictures[std::size_t(digits[j] - '0')], 0);
    }
}
