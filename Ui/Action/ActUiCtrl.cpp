/*
 * Creates the HUD's widgets, wires them together from the scene script, switches them on and off
 * by game flags and deletes them again. Init fills the table, Load stores the catalogue and
 * requests the models, Build connects widgets and gauges, and Start opens the display that Refresh
 * then keeps up to date. The built and started marks guard this order: Start does nothing on an
 * unbuilt HUD, and Refresh nothing before Start. Much of the wiring goes by fixed table index, so
 * CreateWidgets, Build, SetupGaugeSet, Start and UpdateVisibility must agree on what stands where.
 */
#include "Ui/Action/ActUiCtrl.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Ui/Action/ChapterClearUi.h"
#include "Ui/Action/ComboUi.h"
#include "Ui/Action/CoolTimingUi.h"
#include "Ui/Action/InfoUi.h"
#include "Ui/Action/MarkerUi.h"
#include "Ui/Action/OruWeaponUi.h"
#include "Ui/Action/StageInfoUi.h"
#include "Ui/Action/TalkWinUi.h"
#include "Ui/Action/TimeUi.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiModelRequest.h"
#include "Ui/UiRoot.h"
#include "Ui/UiScripts.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/Singleton.h"

#include <cstdio>
#include <cstring>

namespace {

// Set by Init and cleared by Release; it does not own the controller.
CActUiCtrl* g_actUiCtrl = nullptr;

// Only forgets the pointer; the controller and its widgets are left to their owner.
void resetActUiCtrlForTesting() {
    g_actUiCtrl = nullptr;
}
const Xellib::SingletonResetRegistration g_resetActUiCtrl(&resetActUiCtrlForTesting);

constexpr std::int32_t kBasePriority = 600;
// Added to the table index, which gives 1100 to 1197. The weapon priority of 1299 therefore lies
// above the whole plain range.
constexpr std::int32_t kWidgetPriority = 1100;
constexpr std::int32_t kWeaponPriority = 1299;
constexpr const char* kSourceFile = "Ui\\Action\\CActUiCtrl";
constexpr const char* kFunction = "CActUiCtrl::Init";
constexpr const char* kKillTexts[] = {"renzetu_text_ja", "renzetu_text_en", "renzetu_text_zh-TW",
                                      "renzetu_text_zh-CN", "renzetu_text_ko"};
// The widgets the display switch "DispWeaponUi" governs, and those drawn in front of the HUD.
constexpr std::int32_t kWeaponWidgets[] = {41, 42, 47, 53, 48, 52};
constexpr std::int32_t kFrontWidgets[] = {41, 42, 43, 44, 47, 48, 46, 52, 53, 51, 0};

// Gives null both for an empty slot and for a widget of another type. The index is not checked and
// must lie within the table.
template <typename T>
T* widgetAs(const std::array<CActUiBase*, CActUiCtrl::kWidgetCount>& table, std::int32_t i) {
    return dynamic_cast<T*>(table[std::size_t(i)]);
}

// The first widget of that element name and index.
CActUiBase* findWidget(const std::array<CActUiBase*, CActUiCtrl::kWidgetCount>& table, std::string_view name,
                       std::int32_t index) {
    for (CActUiBase* widget : table) {
        if (widget != nullptr && widget->GetIndex() == index && widget->GetElementName() == name) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace

CActUiCtrl::CActUiCtrl(CGameCom* game) : gameCom(game) {}

CActUiCtrl::~CActUiCtrl() {
    Release();
}

CActUiCtrl* CActUiCtrl::GetInstance() {
    return g_actUiCtrl;
}

// The slot is overwritten without a look at its old content, so it must be empty; Init sees to
// that by releasing first. A slot left null here later makes Build refuse the whole HUD.
template <typename T> void CActUiCtrl::Create(std::int32_t index, std::int32_t line) {
    auto* widget = new T();
    Xellib::MemoryRecord record;
    record.base = widget;
    record.size = sizeof(T);
    record.kind = Xellib::kMemoryHeap;
    std::snprintf(record.sourceFile, sizeof record.sourceFile, "%s", kSourceFile);
    std::snprintf(record.function, sizeof record.function, "%s", kFunction);
    record.line = line;
    // A full registry leaves the slot empty.
    if (Xellib::Memory::getInstance()->addRecord(record) < 0) {
        // Nothing else knows the widget yet, so a plain delete is enough.
        delete widget;
        return;
    }
    widget->initializeOnce();
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        // Build attaches widgets to one another, but DeleteWidget deletes each one through the
        // table. If a parent took its children along, their table entries would dangle and they
        // would be deleted twice.
        manager->setDeleteWithParent(widget, 0);
    }
    _widgets[std::size_t(index)] = widget;
}

// Fills each index from 0 to 97 once. The index ties a widget to the scene record of the same
// number, and the type must suit the casts in Build and Start, some of which are used without a
// null check.
void CActUiCtrl::CreateWidgets() {
    Create<CPinchFilterUi>(0, __LINE__);
    for (std::int32_t i = 1; i <= 30; ++i) {
        Create<CActUiBase>(i, __LINE__);
    }
    Create<CTalkWinUi>(31, __LINE__);
    Create<CComboJointUi>(32, __LINE__);
    Create<CTimeUi>(33, __LINE__);
    Create<CKillUi>(34, __LINE__);
    Create<CComboUi>(35, __LINE__);
    Create<CRightUpJoint>(36, __LINE__);
    Create<CInfoUi>(37, __LINE__);
    Create<CPhaseUi>(38, __LINE__);
    Create<CBloodSmokeEffect>(39, __LINE__);
    Create<CBloodSmokeEffect>(40, __LINE__);
    Create<CMainWeaponUi>(41, __LINE__);
    Create<CSubWeaponUi>(42, __LINE__);
    Create<CWeaponJointUi>(43, __LINE__);
    Create<CWeaponJointUi>(44, __LINE__);
    Create<CActUiBase>(45, __LINE__);
    Create<COruWeaponJointUi>(46, __LINE__);
    Create<COruMainWeaponUi>(47, __LINE__);
    Create<COruMainBoxUi>(48, __LINE__);
    Create<COruBoxEffect>(49, __LINE__);
    Create<COruWeaponEffect>(50, __LINE__);
    Create<COruWeaponJointUi>(51, __LINE__);
    Create<COruSubWeaponUi>(52, __LINE__);
    Create<COruSubBoxUi>(53, __LINE__);
    Create<COruBoxEffect>(54, __LINE__);
    Create<COruWeaponEffect>(55, __LINE__);
    for (std::int32_t i = 56; i <= 81; ++i) {
        Create<CActUiBase>(i, __LINE__);
    }
    Create<CCoolTimingUi>(82, __LINE__);
    Create<CCoolTimingBlueUi>(83, __LINE__);
    Create<CCoolTimingBlueUi>(84, __LINE__);
    Create<CActUiBase>(85, __LINE__);
    Create<CCoolTimingCursorUi>(86, __LINE__);
    Create<CActUiBase>(87, __LINE__);
    Create<CItemUi>(89, __LINE__);
    Create<CMailUi>(88, __LINE__);
    Create<CLockonUi>(90, __LINE__);
    Create<CCoolFinishUi>(91, __LINE__);
    Create<CChapterClearUi>(92, __LINE__);
    Create<CDestinationUi>(93, __LINE__);
    for (std::int32_t i = 94; i <= 96; ++i) {
        Create<CActUiBase>(i, __LINE__);
    }
    Create<ChapterNameUI>(97, __LINE__);
}

void CActUiCtrl::Init() {
    // A second load without an end of game replaces the widgets instead of leaking them.
    Release();
    CreateWidgets();
    // The two weapon effects are linked crosswise, 50 with box effect 54 and 55 with box effect
    // 49. This is done before OnInit, so the links are already there when the widgets are told.
    if (auto* weaponEffect = widgetAs<COruWeaponEffect>(_widgets, 50)) {
        weaponEffect->link = widgetAs<COruBoxEffect>(_widgets, 54);
    }
    if (auto* weaponEffect = widgetAs<COruWeaponEffect>(_widgets, 55)) {
        weaponEffect->link = widgetAs<COruBoxEffect>(_widgets, 49);
    }
    for (CActUiBase* widget : _widgets) {
        if (widget != nullptr) {
            widget->OnInit();
        }
    }
    // Set only after the OnInit calls, so during them GetInstance does not yet return a controller
    // being initialised for the first time.
    g_actUiCtrl = this;
    // Init forgets the catalogue, so Load has to come after it and before Build.
    _catalog = nullptr;
    _built = 0;
    _started = 0;
    _reloadFilter.Clear();
    for (CBossGaugeWin& gauge : _bossGauges) {
        gauge.Init();
    }
    for (CBossGaugeWin3& gauge : _bossGauges3) {
        gauge.Init();
    }
    _bossGroup.Reset();
}

void CActUiCtrl::Load(CFileCatalog* catalog) {
    _catalog = catalog;
    const CUiSceneScript scene = CUiSceneScript::Read(GetUiSceneScript(kScreen), kScreen);
    const auto request = [catalog](std::string_view name) {
        if (!name.empty()) {
            // The string copy supplies the terminating zero that a string_view does not promise.
            UiModelRequest::Load(catalog, std::string(name).c_str());
        }
    };
    for (int pack = 0; pack < 3; ++pack) {
        request(scene.PackName(pack));
    }
    for (std::int32_t i = 0; i < scene.FurtherFileCount(); ++i) {
        request(scene.FurtherFile(i));
    }
    // Every language's kill texts: the language can change during play.
    for (const char* name : kKillTexts) {
        request(name);
    }
}

// Works in passes: check everything, set up all widgets, link parents, then wire the gauges and
// prompts. The two checks come before any change and allow the rest to use the table without
// testing for null. Load must have run, since its catalogue is handed to the widgets and gauges.
void CActUiCtrl::Build() {
    const CUiSceneScript scene = CUiSceneScript::Read(GetUiSceneScript(kScreen), kScreen);
    // More than 98 records are accepted; only the first 98 are read.
    if (scene.RecordCount() < kWidgetCount) {
        LogRefusedUiResource("ui_scene_script", kScreen, "fewer than the HUD's 98 element records");
        return;
    }
    for (const CActUiBase* widget : _widgets) {
        if (widget == nullptr) {
            LogRefusedUiResource("ui_scene_script", kScreen, "a HUD widget could not be created");
            return;
        }
    }
    const UI_OWNER owner{gameCom, _catalog};
    for (std::int32_t i = 0; i < kWidgetCount; ++i) {
        CActUiBase* widget = _widgets[std::size_t(i)];
        widget->Setup(MakeUiSetup(scene, i, _catalog, kScreen), owner, kBasePriority);
        widget->SetPriority(kWidgetPriority + i);
        AttachToUiRoot(widget);
    }
    // Takes the joint from 1136 down to 1100, level with widget 0's starting value.
    _widgets[kRightUpJoint]->SetPriority(kWidgetPriority);
    // A second pass, because a parent may stand later in the table than its child.
    for (std::int32_t i = 0; i < kWidgetCount; ++i) {
        const CUiSceneScript::Record record = scene.GetRecord(i);
        if (record.parentName().empty()) {
            continue;
        }
        CActUiBase* child = findWidget(_widgets, record.name(), record.index());
        CActUiBase* parent = findWidget(_widgets, record.parentName(), record.parentIndex());
        // A bad link costs only that one attachment; the widget stays in the HUD without the
        // parent, and the remaining records are still read.
        if (child == nullptr || parent == nullptr || child == parent) {
            LogRefusedUiResource("ui_scene_script", kScreen, "a parent or element is not among the HUD's");
            continue;
        }
        parent->attachChild(child);
        child->setParentJoint(std::string(record.parentJoint()));
    }
    // Waits until all parents are attached, so that no pose is refreshed on a half-linked tree.
    for (CActUiBase* widget : _widgets) {
        widget->RefreshPose();
    }
    // The part order is not the table order: 86, the cursor, is passed before 85.
    widgetAs<CCoolTimingUi>(_widgets, kCoolTiming)
        ->SetParts(_widgets[83], _widgets[84], _widgets[86], _widgets[85]);
    // Gauge 0 takes widgets 56, 58 and 60 with segments 62 to 67; gauge 1 takes 57, 59 and 61 with
    // segments 68 to 73.
    for (std::int32_t g = 0; g < 2; ++g) {
        std::array<CActUiBase*, 6> segments{};
        for (std::int32_t s = 0; s < 6; ++s) {
            segments[std::size_t(s)] = _widgets[std::size_t(62 + 6 * g + s)];
        }
        _bossGauges[std::size_t(g)].Setup(gameCom, _catalog, _widgets[std::size_t(56 + g)],
                                          _widgets[std::size_t(58 + g)], _widgets[std::size_t(60 + g)],
                                          segments);
    }
    // The three gauges share widget 74 and have two more each: 75 and 78, 76 and 79, 77 and 80.
    for (std::int32_t t = 0; t < 3; ++t) {
        _bossGauges3[std::size_t(t)].Setup(gameCom, _catalog, _widgets[74], _widgets[std::size_t(75 + t)],
                                           _widgets[std::size_t(78 + t)], {});
    }
    // The group points into this controller's own gauge array, which stays valid because the
    // controller cannot be copied.
    _bossGroup = CBossGaugeWin3Group{0, _widgets[74], {&_bossGauges3[0], &_bossGauges3[1], &_bossGauges3[2]}};
    SetupGaugeSet(0);
    SetupGaugeSet(1);

    auto* mainWeapon = widgetAs<CMainWeaponUi>(_widgets, kMainWeapon);
    _reloadFilter.Setup(gameCom, mainWeapon, _widgets[kReloadFilter]);
    const char* reload = GetGameText(0, "WEAPON_RELOAD_ICON", 0);
    // A missing text becomes an empty prompt instead of a null pointer.
    ExpandKeyConfigTags(_reloadFilter.text, sizeof _reloadFilter.text, reload != nullptr ? reload : "");
    _widgets[kReloadFilter]->AssignText(_reloadFilter.text, 0);
    _reloadIcon.Setup(gameCom, mainWeapon, _widgets[kReloadIcon]);

    // One above the front widgets' 1299. The chapter-clear and game-over widgets go the other way,
    // far below the 1100 range.
    _widgets[kLockon]->SetPriority(1300);
    _widgets[kChapterClear]->SetPriority(204);
    for (std::int32_t i : kFrontWidgets) {
        _widgets[std::size_t(i)]->SetPriority(kWeaponPriority);
    }
    _widgets[kGameOverFirst]->SetPriority(301);
    _widgets[kGameOverSecond]->SetPriority(200);
    // Must follow the last SetPriority, including those in SetupGaugeSet, for the order to take
    // them all in.
    SortUiRoot();
    _gameOver = {_widgets[kGameOverFirst], _widgets[kGameOverSecond]};
    for (CActUiBase* widget : _widgets) {
        widget->setActive(false);
    }
    // Reached only when nothing was refused, so an early return leaves Start and CloseStatus
    // without effect.
    _built = 1;
    _started = 0;
}

// Single elements come in pairs and triples in blocks of three, hence the steps of p and 3 * p.
// Set 0 takes 1, 3, 5, 7, 9 to 11, 15 to 17, 21 to 23, 27 and 29; set 1 takes 2, 4, 6, 8, 12 to
// 14, 18 to 20, 24 to 26, 28 and 30. Both share the pinch filter. p must be 0 or 1.
void CActUiCtrl::SetupGaugeSet(std::int32_t p) {
    const auto at = [this](std::int32_t i) { return _widgets[std::size_t(i)]; };
    CPlayerGaugeSet::Elements e;
    e.frame = at(1 + p);
    e.hpGauge = at(5 + p);
    e.faceGauge = at(7 + p);
    e.items = {at(9 + 3 * p), at(10 + 3 * p), at(11 + 3 * p)};
    e.aura = at(3 + p);
    e.excEffects = {at(15 + 3 * p), at(16 + 3 * p), at(17 + 3 * p)};
    e.excBase = at(29 + p);
    e.excGauges = {at(21 + 3 * p), at(22 + 3 * p), at(23 + 3 * p)};
    e.pinchFilter = at(kPinchFilter);
    e.bougaGauge = at(27 + p);
    _gaugeSets[std::size_t(p)].Setup(gameCom, _catalog, e);
    at(1 + p)->SetPriority(kWeaponPriority);
}

// Begins with rendering off everywhere, then lets the individual parts open what they show. It
// needs the full table that Build has checked.
void CActUiCtrl::Start() {
    if (_built == 0) {
        return;
    }
    for (CActUiBase* widget : _widgets) {
        widget->setRender(false, true);
    }
    UpdateVisibility();
    // The display rates are published before the weapon widgets start further down, so they do not
    // start on old numbers.
    for (std::int32_t i : {43, 46, 51}) {
        _widgets[std::size_t(i)]->PublishKegareRates();
    }
    _widgets[kComboJoint]->PlayAnim("anim0");
    _reloadFilter.timer = 0.0f;
    _reloadFilter.active = 1;
    _reloadIcon.active = 1;
    _gaugeSets[0].Open();
    _gaugeSets[1].Open();
    // Only the joint itself is rendered; its children keep the state they have.
    _widgets[kRightUpJoint]->setRender(true, false);

    widgetAs<CMainWeaponUi>(_widgets, 41)->Start();
    widgetAs<CSubWeaponUi>(_widgets, 42)->Start();
    widgetAs<CWeaponJointUi>(_widgets, 43)->Start();
    widgetAs<CWeaponJointUi>(_widgets, 44)->Start();
    widgetAs<CBloodSmokeEffect>(_widgets, 39)->Reset();
    widgetAs<CBloodSmokeEffect>(_widgets, 40)->Reset();
    // From here on the casts reach base classes: the types created at 46 and 51 must derive from
    // CWeaponJointUi, those at 47 and 48 from CMainWeaponUi, those at 52 and 53 from CSubWeaponUi.
    // A type that does not would give a null pointer here.
    widgetAs<CWeaponJointUi>(_widgets, 46)->Start();
    widgetAs<CMainWeaponUi>(_widgets, 47)->Start();
    widgetAs<CMainWeaponUi>(_widgets, 48)->Start();
    widgetAs<CWeaponJointUi>(_widgets, 51)->Start();
    widgetAs<CSubWeaponUi>(_widgets, 52)->Start();
    widgetAs<CSubWeaponUi>(_widgets, 53)->Start();
    // Mode 3 gets its banner at once; in mode 2 it comes through chapterNameState in Refresh.
    if (gameCom != nullptr && gameCom->gameMode == 3) {
        ShowSurvivalWave();
    }
    // Quest ranks reached during play are announced; the reset before the stage switched the notice off.
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->questClear.shown = 1;
        common->questClear.checking = 1;
    }
    _started = 1;
}

// Applies the switches first, then advances the gauges by one frame each. The boss group follows
// its three gauges and so works on their values of this frame.
void CActUiCtrl::Refresh() {
    if (_started == 0) {
        return;
    }
    UpdateVisibility();
    for (CBossGaugeWin& gauge : _bossGauges) {
        gauge.Update(1.0f);
    }
    for (CBossGaugeWin3& gauge : _bossGauges3) {
        gauge.Update(1.0f);
    }
    _bossGroup.Update();
    _gaugeSets[0].Refresh();
    _gaugeSets[1].Refresh();
    _reloadFilter.Refresh(1.0f);
    _reloadIcon.Refresh();
    if (gameCom != nullptr && gameCom->chapterNameState == 1) {
        ShowSurvivalWave();
    }
}

bool CActUiCtrl::Flag(const char* name) const {
    return gameCom != nullptr && gameCom->GetFlag(name) != 0;
}

void CActUiCtrl::SetActive(std::int32_t index, bool on) {
    if (CActUiBase* widget = _widgets[std::size_t(index)]) {
        widget->setActive(on);
    }
}

void CActUiCtrl::SetRender(std::int32_t index, bool on, bool children) {
    if (CActUiBase* widget = _widgets[std::size_t(index)]) {
        widget->setRender(on, children);
    }
}

// Starts by giving all widgets the common state and then overrides single ones, so the order
// matters: a rule placed before the first loop would be lost. Without a game context each flag
// reads as false, which leaves active only the widgets that are switched on unconditionally.
void CActUiCtrl::UpdateVisibility() {
    const bool all = Flag("DispActUiAll") && !Flag("IsPauseFreeCamera") &&
                     (gameCom == nullptr || gameCom->GetVar("MissionSuccess") == 0);
    for (std::int32_t i = 0; i < kWidgetCount; ++i) {
        SetActive(i, all);
    }
    // Covers the weapon widgets but not their joints: with DispWeaponUi off, 41 and 42 go inactive
    // while 43 and 44 keep the common state.
    const bool weapons = Flag("DispWeaponUi") && all;
    for (std::int32_t i : kWeaponWidgets) {
        SetActive(i, weapons);
    }
    const bool status = Flag("DispPlayerHpUi") && all;
    for (std::int32_t p = 0; p < 2; ++p) {
        // For p 0 these are 1, 5, 7, 3 and 9 to 11, for p 1 they are 2, 6, 8, 4 and 12 to 14. The
        // sets' other elements follow the common state alone.
        for (std::int32_t i : {1 + p, 5 + p, 7 + p, 3 + p, 9 + 3 * p, 10 + 3 * p, 11 + 3 * p}) {
            SetActive(i, status);
        }
    }
    // 34, 35 and the talk window stay active even when the HUD as a whole is off.
    SetActive(35, true);
    SetActive(34, true);
    SetActive(kInfo, Flag("DispInfoUi") && all);
    SetActive(kTalkWindow, true);
    SetActive(kCoolTiming, Flag("DispCoolTimingUi") && all);
    using Switch = std::pair<std::int32_t, const char*>;
    for (const auto& [index, name] :
         {Switch{kLockon, "DispLockonUi"}, Switch{91, "DispCoolFinishUi"}, Switch{93, "DispDestinationUi"}}) {
        const bool on = Flag(name) && all;
        SetActive(index, on);
        // Switching off also clears the rendering, but switching on does not restore it: the
        // widget reappears only when something else renders it.
        if (!on) {
            SetRender(index, false, true);
        }
    }
    SetActive(kReloadFilter, Flag("DispReloadFilterUi") && all);
    const bool pinch = Flag("DispPinchFilterUi") && all;
    SetActive(kPinchFilter, pinch);
    // In a demo the filter stays active but is not drawn.
    SetRender(kPinchFilter, pinch && !Flag("PlayingDemo"), true);
    // These must keep working when the rest is off, for instance once MissionSuccess is no longer
    // 0.
    for (std::int32_t i : {kChapterClear, kGameOverFirst, kGameOverSecond}) {
        SetActive(i, true);
    }
}

// The guard is needed because the slots below are used without a null test.
void CActUiCtrl::CloseStatus() {
    if (_built == 0) {
        return;
    }
    _gaugeSets[0].Close();
    _gaugeSets[1].Close();
    _widgets[kMainWeapon]->ResetDisplay();
    for (std::int32_t i : {43, 44, 46}) {
        _widgets[std::size_t(i)]->PlayAnim("out");
    }
    _widgets[47]->ResetDisplay();
    _widgets[48]->ResetDisplay();
    _widgets[51]->PlayAnim("out");
}

// Usable at any stage, since empty slots and a missing game context are skipped. The current rates
// and their display copies are zeroed together, so GetKegareRate gives 0 without waiting for the
// next publish. Both players go back to the main weapon, in the variables as in the joints.
void CActUiCtrl::ResetPlayerStatus() {
    for (std::int32_t i : {41, 47}) {
        if (auto* gauge = widgetAs<CMainWeaponUi>(_widgets, i)) {
            gauge->gaugeValue = 0.0f;
        }
    }
    for (std::int32_t i : {42, 52}) {
        if (auto* gauge = widgetAs<CSubWeaponUi>(_widgets, i)) {
            gauge->gaugeValue = 0.0f;
        }
    }
    for (std::int32_t i : {43, 44, 46, 51}) {
        if (auto* holder = widgetAs<CWeaponJointUi>(_widgets, i)) {
            holder->mainWeapon = 1;
        }
    }
    if (gameCom == nullptr) {
        return;
    }
    for (const char* name :
         {"Player1CurKegareRate1", "Player1CurKegareRate2", "Player2CurKegareRate1", "Player2CurKegareRate2",
          "spt_KegareRate1Pl1", "spt_KegareRate1Pl2", "spt_KegareRate2Pl1", "spt_KegareRate2Pl2"}) {
        gameCom->SetVarFloat(name, 0.0f);
    }
    gameCom->SetFlag("UseMainWeaponPlayer1", 1);
    gameCom->SetFlag("UseMainWeaponPlayer2", 1);
}

// Saves and hides each widget on its own, without its children, because hiding a subtree would
// change children whose state has not been saved yet. Each call must be paired with
// EndRealTimeDemo: a second one in between would save the hidden state.
void CActUiCtrl::BeginRealTimeDemo(bool hintAllowed) {
    if (gameCom != nullptr) {
        gameCom->SetFlag("IsRealTimeDemo", 1);
    }
    for (std::int32_t i = 0; i < kWidgetCount; ++i) {
        if (CActUiBase* widget = _widgets[std::size_t(i)]) {
            _savedRender[std::size_t(i)] = widget->isRendered() ? 1 : 0;
            widget->setRender(false, false);
        }
    }
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->questClear.shown = 0;
        common->questClear.checking = 0;
        common->demoOverlay.Open();
        common->demoOverlay.helpOnInput = hintAllowed ? 1 : 0;
    }
}

void CActUiCtrl::EndRealTimeDemo() {
    if (gameCom != nullptr) {
        gameCom->SetFlag("IsRealTimeDemo", 0);
    }
    for (std::int32_t i = 0; i < kWidgetCount; ++i) {
        // Without children again, or a parent's saved state would overwrite that of children
        // already restored.
        SetRender(i, _savedRender[std::size_t(i)] != 0, false);
    }
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->questClear.shown = 1;
        common->questClear.checking = 1;
        common->demoOverlay.Close();
    }
}

// The chapter number is padded to three digits, so chapter 7 gives "SURVIVAL_TITLE_007". Other
// game modes and a missing info widget are passed over silently.
void CActUiCtrl::ShowSurvivalWave() {
    CInfoUi* info = GetInfoUi();
    if (gameCom == nullptr || info == nullptr || (gameCom->gameMode != 2 && gameCom->gameMode != 3)) {
        return;
    }
    char title[64];
    std::snprintf(title, sizeof title, "SURVIVAL_TITLE_%03d", gameCom->currentChapter);
    info->Show(InfoParam{title, "SURVIVAL_WAVE", 1000.0f});
}

// OnRelease runs while the widget is still whole and in the table. The registry record goes before
// the memory does, and the slot is emptied before the deletion, so a lookup made meanwhile finds
// null.
void CActUiCtrl::DeleteWidget(std::int32_t index) {
    CActUiBase* widget = _widgets[std::size_t(index)];
    if (widget == nullptr) {
        return;
    }
    widget->OnRelease();
    Xellib::Memory::getInstance()->removeRecord(widget);
    _widgets[std::size_t(index)] = nullptr;
    CUiCtrlBase::ElementRelease{}(widget);
}

// The prompts, boss gauges and gauge sets were given raw widget pointers by Build, so they let go
// before the widgets are deleted. Repeated calls do no harm, as empty slots are skipped; Init and
// the destructor rely on that.
void CActUiCtrl::Release() {
    _reloadFilter.Clear();
    _reloadIcon.Clear();
    for (CBossGaugeWin& gauge : _bossGauges) {
        gauge.Init();
    }
    for (CBossGaugeWin3& gauge : _bossGauges3) {
        gauge.Init();
    }
    _bossGroup.Reset();
    _built = 0;
    _started = 0;
    for (CPlayerGaugeSet& set : _gaugeSets) {
        set.Release();
    }
    for (std::int32_t i = 0; i < kWidgetCount; ++i) {
        DeleteWidget(i);
    }
    _gameOver = {};
    // Another controller may have run Init since; its registration must survive the release of
    // this one.
    if (g_actUiCtrl == this) {
        g_actUiCtrl = nullptr;
    }
}

CActUiBase* CActUiCtrl::GetWidget(std::int32_t index) const {
    return index >= 0 && index < kWidgetCount ? _widgets[std::size_t(index)] : nullptr;
}

// Works from Init on, before Build; null while the slot is empty, so callers have to test it.
CTalkWinUi* CActUiCtrl::GetTalkWinUi() const {
    return widgetAs<CTalkWinUi>(_widgets, kTalkWindow);
}

CInfoUi* CActUiCtrl::GetInfoUi() const {
    return widgetAs<CInfoUi>(_widgets, kInfo);
}

CChapterClearUi* CActUiCtrl::GetChapterClearUi() const {
    return widgetAs<CChapterClearUi>(_widgets, kChapterClear);
}
