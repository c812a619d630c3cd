/*
 * Runs the screens before the main menu: fading boot logos, a three-page warning and the title.
 * Load requests the screen and the language's title pack, Setup finds the elements, a Start method
 * puts one part at state 0, and UpdateScreen advances it each frame until its state is -1 and the
 * mode falls to kNone. Only StartLogo sets the mode itself; the title and the warning stand still
 * until the mode is set from outside. ShowLogos draws from the logo's atomics and advances
 * nothing.
 */
#include "Menu/TitleUiCtrl.h"

#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MenuPieces.h"
#include "Ui/UiModelRequest.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::uint32_t kAnyPadButton = (1u << 25) - 1; // buttons 0 to 24
constexpr std::uint32_t kFaceButtons = 0xF0;            // cancel, triangle, square, decide
constexpr std::uint32_t kLeftOrRightClick = 0x3;
// The page timer counts down by dt and must fall below zero: at a dt of 1 a page turns on the
// 121st update after the timer was set, as the 120th only reaches 0.
constexpr float kPageFrames = 120.0f;

constexpr std::array<const char*, CTitleUiCtrl::kLogoCount> kLogoItems = {
    "xellogo1920x1080", "Vintoral1920x1080", "YEBIS", "criware1920x1080sw"};
constexpr std::array<const char*, 5> kTitlePacks = {"Title_ja", "Title_en", "Title_zh-TW", "Title_zh-CN",
                                                    "Title_ko"};
// Each name serves twice, as the joint on the warning page and as the item in the title pack.
constexpr std::array<const char*, 9> kWarningTextures = {
    "warn_00", "warn_00_RadialBlur", "warn_00_GaussianlBlur",
    "warn_01", "warn_01_RadialBlur", "warn_01_GaussianlBlur",
    "warn_02", "warn_02_RadialBlur", "warn_02_GaussianlBlur"};
constexpr std::array<std::pair<const char*, const char*>, 4> kTitleTextures = {
    {{"logo_eff", "titleLogo_eff"},
     {"logo_all", "titleLogo"},
     {"logo_flash", "titleLogo_flash"},
     {"logo_anim", "titlelogo_fire"}}};

// Filled by Init, not by the constructor, so Release does nothing on a controller that was never
// initialised.
std::atomic<CTitleUiCtrl*> g_instance{nullptr};

void resetTitleUiCtrlForTesting() {
    g_instance = nullptr;
}

const Xellib::SingletonResetRegistration g_resetTitleUiCtrl(&resetTitleUiCtrlForTesting);

bool padPressed(std::uint32_t mask) {
    return (Xellib::Pad(0).pressed & mask) != 0;
}

bool clicked() {
    return (Xellib::WmMouse::getInstance()->state().pressed & kLeftOrRightClick) != 0;
}

CScriptUi* findElement(const CUiCtrlBase& screen, const char* name) {
    return screen.GetElement(name, 0);
}

// The loaded title pack of the catalogue; "invalid unordered_map<K, T> key" when it was never requested.
const DataPack::Head& titlePack(CFileCatalog* catalog) {
    const CFileCatalog::Entry* entry =
        catalog != nullptr ? catalog->Find(CHashWrap(CTitleUiCtrl::TitlePackName())) : nullptr;
    if (entry == nullptr) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return entry->GetDataPack();
}

const Xellib::Texture* packTexture(const DataPack::Head& pack, const char* item) {
    return hashTableAt(pack.GetTextures(), CHashWrap(item));
}

} // namespace

CTitleUiCtrl::CTitleUiCtrl(CGameCom* owner) : CMenuCtrlBase(owner) {}

CTitleUiCtrl::~CTitleUiCtrl() {
    CTitleUiCtrl::Release();
}

CTitleUiCtrl* CTitleUiCtrl::GetInstance() {
    return g_instance;
}

const char* CTitleUiCtrl::TitlePackName() {
    const std::int32_t index = CGameCom::GetTextLanguageIndex();
    // Entry 1, Title_en, also serves an index outside 0 to 4, so the name is never null.
    return kTitlePacks[index >= 0 && index < 5 ? static_cast<std::size_t>(index) : 1];
}

const char* CTitleUiCtrl::LogoItemName(std::int32_t logo) {
    return logo >= 0 && logo < kLogoCount ? kLogoItems[static_cast<std::size_t>(logo)] : nullptr;
}

void CTitleUiCtrl::Init() {
    CMenuCtrlBase::Init();
    g_instance = this;
    mode = kNone;
}

void CTitleUiCtrl::Release() {
    // Another controller's Init may have taken the slot, or an earlier Release cleared it; either
    // way screen and pack are left alone here.
    if (g_instance != this) {
        return;
    }
    CMenuCtrlBase::Release();
    if (_catalog != nullptr) {
        // The name is worked out anew from the text language, so it matches the pack Load asked
        // for only while that index is unchanged.
        const CHashWrap pack(TitlePackName());
        if (const CFileCatalog::Entry* entry = _catalog->Find(pack);
            entry != nullptr && (entry->done || entry->HasArrived())) {
            _catalog->Release(pack);
        }
    }
    g_instance = nullptr;
    _catalog = nullptr;
}

void CTitleUiCtrl::Load(CFileCatalog* catalog, const char* screen) {
    CMenuCtrlBase::Load(catalog, screen);
    UiModelRequest::Load(catalog, TitlePackName());
}

void CTitleUiCtrl::Setup() {
    Build(kPriority);
    try {
        title.base = findElement(*this, "ui_title_base");
        title.logo = findElement(*this, "titleLogo_new");
        title.prompt = findElement(*this, "pressAnyKey");
        warning.page = findElement(*this, "worn_text");
    } catch (const std::out_of_range&) {
        // Drops the pointers found before the missing one. The base's Release leaves g_instance
        // set, so this class's own Release still gets past its first test later.
        title = TitlePart{};
        warning = WarningPart{};
        CMenuCtrlBase::Release(); // not built: the tasks start nothing
        throw;
    }
    title.game = warning.game = logo.game = _owner;
    logo.catalog = _catalog;
    SortUiRoot();
}

// Needs a successful Setup: the elements are used without a test, where StartLogo checks IsBuilt.
void CTitleUiCtrl::StartTitle() {
    title.state = 0;
    ApplyTitleTextures();
    title.base->PlayAnim("loop");
    title.logo->PlayAnim("in");
    PlayMenuSe("sys_title_logo");
}

void CTitleUiCtrl::StartWarning() {
    warning.state = 0;
    ApplyWarningTextures();
    warning.page->PlayAnim("in");
    warning.page->setRender(true, true);
}

void CTitleUiCtrl::StartLogo(std::int32_t index) {
    if (!IsBuilt()) {
        return;
    }
    mode = kLogos;
    // The time must restart with the state: a value past 240 left by the previous logo would rush
    // through fade-in, hold and fade-out in one update each.
    logo.time = 0.0f;
    logo.index.store(index, std::memory_order_relaxed);
    logo.state.store(0, std::memory_order_relaxed);
}

void CTitleUiCtrl::HideAll() {
    for (auto& [key, element] : GetElements()) {
        element->setRender(false, false);
    }
}

void CTitleUiCtrl::ApplyWarningTextures() {
    const DataPack::Head& pack = titlePack(_catalog);
    for (const char* item : kWarningTextures) {
        warning.page->SetJointImage(item, packTexture(pack, item));
    }
}

void CTitleUiCtrl::ApplyTitleTextures() {
    const DataPack::Head& pack = titlePack(_catalog);
    for (const auto& [joint, item] : kTitleTextures) {
        title.logo->SetJointImage(joint, packTexture(pack, item));
    }
}

void CTitleUiCtrl::UpdateScreen(float dt) {
    // Each mode ends on the frame after its part has.
    switch (mode.load()) {
    case kTitle:
        if (title.state == -1) {
            mode = kNone;
        }
        break;
    case kWarning:
        if (warning.state == -1) {
            mode = kNone;
        }
        UpdateWarning(dt);
        break;
    case kLogos:
        if (logo.state.load(std::memory_order_relaxed) == -1) {
            mode = kNone;
        }
        UpdateLogo(dt);
        break;
    default:
        break;
    }
    // UpdateTitle runs in every mode, not just kTitle; during logos and warning it does nothing as
    // long as title.state is -1. The mode is read again because the switch may just have ended it.
    if (mode != kNone) {
        UpdateTitle();
    }
}

// Chooses the next step from the running animation, so a press during crossFade1 already moves on
// to crossFade2 and state 3. The first page cannot be skipped while it comes in, because
// UpdateWarning calls this only in states 1 to 3.
void CTitleUiCtrl::SkipWarningPage() {
    if (!padPressed(kAnyPadButton) && !clicked()) {
        return;
    }
    CScriptUi* page = warning.page;
    if (page->IsCurrentAnim("in") || page->IsCurrentAnim("loop1")) {
        page->PlayAnim("crossFade1");
        warning.state = 2;
        warning.timer = kPageFrames;
    } else if (page->IsCurrentAnim("crossFade1") || page->IsCurrentAnim("loop2")) {
        page->PlayAnim("crossFade2");
        warning.state = 3;
        warning.timer = kPageFrames;
    } else if (page->IsCurrentAnim("crossFade2") || page->IsCurrentAnim("loop3")) {
        // The timer is not refilled here, so if it runs out in this same frame, only the state
        // test in UpdateWarning keeps "out" from being started twice.
        page->PlayAnim("out");
        warning.state = 4;
    }
}

void CTitleUiCtrl::UpdateWarning(float dt) {
    CScriptUi* page = warning.page;
    static constexpr const char* kNext[] = {"crossFade1", "crossFade2", "out"};
    switch (warning.state) {
    case 0:
        if (page->IsEndAnim() && page->IsCurrentAnim("in")) {
            warning.state = 1;
            warning.timer = kPageFrames;
        }
        break;
    case 1:
    case 2:
    case 3: {
        const std::int32_t shown = warning.state;
        SkipWarningPage();
        warning.timer -= dt;
        // A page skipped this frame is not played again when the time runs out with it.
        if (warning.timer < 0.0f && warning.state == shown) {
            // States count from 1 and kNext from 0: state 2 takes kNext[1], crossFade2, and
            // becomes 3, while state 3 plays "out" and becomes 4.
            page->PlayAnim(kNext[shown - 1]);
            warning.state = shown + 1;
            warning.timer = kPageFrames;
        }
        break;
    }
    case 4:
        if (page->IsEndAnim() && page->IsCurrentAnim("out")) {
            page->setRender(false, true);
            warning.state = -1;
        }
        break;
    default:
        break;
    }
}

void CTitleUiCtrl::SkipLogo() {
    if (padPressed(kAnyPadButton) || clicked()) {
        // Jumps to the start of the fade-out, where (240 - 180) / 60 is full brightness, so a
        // skipped logo still fades instead of vanishing.
        logo.time = 180.0f;
        logo.state.store(2, std::memory_order_relaxed);
    }
}

// One clock drives the whole logo: it rises until 60, holds until 180 and falls until 240. At 30
// the brightness is 0.5, at 225 it is 0.25. A press counts only during the hold.
void CTitleUiCtrl::UpdateLogo(float dt) {
    const float t = logo.time;
    switch (logo.state.load(std::memory_order_relaxed)) {
    case 0:
        logo.brightness.store(t / 60.0f, std::memory_order_relaxed);
        if (t >= 60.0f) {
            logo.state.store(1, std::memory_order_relaxed);
        }
        break;
    case 1:
        logo.brightness.store(1.0f, std::memory_order_relaxed);
        SkipLogo();
        if (logo.time >= 180.0f) {
            logo.state.store(2, std::memory_order_relaxed);
        }
        break;
    case 2:
        logo.brightness.store((240.0f - t) / 60.0f, std::memory_order_relaxed);
        if (t >= 240.0f) {
            logo.state.store(3, std::memory_order_relaxed);
        }
        break;
    case 3:
        // State 3 lasts one update, in which ShowLogos can still draw; the mode falls to kNone on
        // the update after.
        logo.state.store(-1, std::memory_order_relaxed);
        break;
    default:
        return; // idle: the time stands
    }
    logo.time += dt;
}

void CTitleUiCtrl::ShowLogos() {
    const std::int32_t state = logo.state.load(std::memory_order_relaxed);
    const char* item = LogoItemName(logo.index.load(std::memory_order_relaxed));
    if (state == -1 || item == nullptr || logo.catalog == nullptr) {
        return;
    }
    const CFileCatalog::Entry* entry = logo.catalog->Find(CHashWrap("license_logo"));
    const Xellib::Texture* image = nullptr;
    try {
        image = entry != nullptr ? entry->GetPackItem(CHashWrap(item)) : nullptr;
    } catch (const std::exception&) {
        image = nullptr;
    }
    if (image == nullptr) {
        return; // nothing to throw to in the draw pass: a logo without its image stays black
    }
    const float b = logo.brightness.load(std::memory_order_relaxed);
    // The corners span -1 to 1 both ways, with the image's top row at y = 1. Brightness scales
    // red, green and blue while alpha stays 1, so the logo fades to black and not to transparency.
    const float vertices[4][9] = {{-1.0f, 1.0f, 0.0f, b, b, b, 1.0f, 0.0f, 0.0f},
                                  {1.0f, 1.0f, 0.0f, b, b, b, 1.0f, 1.0f, 0.0f},
                                  {-1.0f, -1.0f, 0.0f, b, b, b, 1.0f, 0.0f, 1.0f},
                                  {1.0f, -1.0f, 0.0f, b, b, b, 1.0f, 1.0f, 1.0f}};
    Xellib::Render2D* batcher = Xellib::Render2D::getInstance();
    batcher->setTexture(image, 0);
    batcher->draw(vertices, 4, 2, 5, Xellib::shaderCode("2D00"));
    // The logo belongs to the boot notice's catalogue, which goes before the next 2D draw.
    batcher->setTexture(nullptr, -1);
}

void CTitleUiCtrl::SkipTitleIntro() {
    if (padPressed(kFaceButtons) || clicked()) {
        // Cuts off the logo sound that StartTitle began.
        if (CSystemSound* sound = CSystemSound::GetGlobal()) {
            sound->StopSe();
        }
        title.state = 1;
        title.logo->PlayAnim("loop");
    }
}

void CTitleUiCtrl::WaitTitleDecision() {
    if (padPressed(kFaceButtons) || clicked()) {
        // State 3 hides the title on the next update and the mode falls to kNone on the one after,
        // so the owner sees the decision two updates after the press.
        title.state = 3;
        PlayMenuSe("sys_decision_1");
    }
}

void CTitleUiCtrl::PlayTitleVoice() {
    CGameCom* game = title.game;
    if (game == nullptr || game->GetVoiceLanguageIndex() == 2) {
        return;
    }
    std::int32_t heroines[3] = {0, 0, 0};
    // Heroine 0 needs no flag, so the count starts at 1 and the remainder below never divides by
    // zero. With only heroine 2 open the list is 0, 2 and the count 2: a rand of 5 picks index 1,
    // heroine 2.
    std::int32_t count = 1;
    for (std::int32_t heroine = 1; heroine <= 2; ++heroine) {
        if (IsOpenFlagSet(*game, "OpenCharacter%02d", heroine)) {
            heroines[count++] = heroine;
        }
    }
    if (CSystemSound* sound = CSystemSound::GetGlobal(); sound != nullptr && sound->IsReady()) {
        sound->PlayVoice(heroines[std::rand() % count], 0, true, -1);
    }
}

void CTitleUiCtrl::UpdateTitle() {
    switch (title.state) {
    case 0:
        title.base->setRender(true, true);
        title.logo->setRender(true, true);
        // Comes before the loop test, so a skip that has put the logo in its loop can also start
        // the prompt in this update.
        SkipTitleIntro();
        if (title.logo->IsCurrentAnim("loop")) {
            title.prompt->PlayAnim("in");
            title.prompt->SetAnimFrame(2.0f);
            title.state = 1;
        }
        break;
    case 1:
        // State 1 lasts a single update, which keeps the voice to one call per title start.
        PlayTitleVoice();
        title.prompt->setRender(true, true);
        title.state = 2;
        break;
    case 2:
        title.prompt->setRender(true, true);
        WaitTitleDecision();
        break;
    case 3:
        title.base->setRender(false, true);
        title.logo->setRender(false, true);
        title.prompt->setRender(false, true);
        title.state = -1;
        break;
    default:
        break;
    }
}
