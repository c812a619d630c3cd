/*
 * Runs the boot notices as a chain of numbered events: load the title screen data, play the logo
 * movie, show the logos, show the warning, then release the screen and end. event() starts a step
 * and stores its number; update() polls the movie or the title screen and posts the next number
 * when that step is over; draw() reads the same number to choose what to show. Loading steps
 * advance through load tasks or immediate posts, while the movie, logo and warning steps wait for
 * update().
 */
#include "Game/Scene/LicenseScene.h"

#include "Game/Boot/Load.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Pomlib/Audio/MoviePlayer.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/SwapChainVideo.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr std::uint64_t kLicenseSceneArenaBytes = 0x8000000; // 128 MiB
constexpr std::uint32_t kPadButtons = (1u << 25) - 1;        // buttons 0 to 24
constexpr std::uint32_t kLeftOrRightClick = 0x3;

float frameStep() {
    return Xellib::Hardware::getInstance()->getSwapChain()->getFrameStep();
}

} // namespace

TLicenseScene::TLicenseScene(CGameCom* game, std::int32_t returnEvent)
    : CSceneTask(game, returnEvent), _title(game) {}

TLicenseScene::~TLicenseScene() = default;

std::int32_t TLicenseScene::first() {
    _catalog.Initialize(kLicenseSceneArenaBytes);
    _title.Init();
    // The number given to the load task is the event that resumes the chain, so step 0 begins the
    // sequence and step 2 follows the title load.
    CreateLoadTask(this, 0)->AddCacheResource(&_catalog);
    _movie = false;
    return Idle;
}

void TLicenseScene::startLogo(std::int32_t logo) {
    // With no built screen this leaves the mode untouched, so update() alone decides when the step
    // ends.
    if (_title.IsBuilt()) {
        _title.StartLogo(logo);
    }
}

std::int32_t TLicenseScene::event(std::int32_t step) {
    _step = step;
    switch (step) {
    case 0:
        PostEventAfter(this, 0.0f, 1);
        return Idle;
    case 1:
        _title.Load(&_catalog, "Title");
        CreateLoadTask(this, 2)->AddCacheResource(&_catalog);
        return Idle;
    case 2:
        _catalog.MarkAllDone();
        try {
            _title.Setup();
        } catch (const std::exception& error) {
            // Without its screen the notice shows nothing and the boot goes on.
            Xellib::DebugLog::getInstance().printError(
                tsd::string((std::string("title screen refused: ") + error.what()).c_str()));
        }
        // A headless run shows where its boot stands: the notices follow for their set times.
        std::printf("Notice screens loaded.\n");
        // Flushed at once because a piped stdout is usually buffered and would show the line late.
        std::fflush(stdout);
        PostEventAfter(this, 0.0f, 3);
        return Idle;
    case 3:
        if (CMoviePlayer* movie = SoundManager::GetMoviePlayer()) {
            try {
                movie->PlayLogoMovie();
            } catch (const std::exception& error) {
                // Without its volume setting the logo movie is left out; the logos follow.
                Xellib::DebugLog::getInstance().printError(
                    tsd::string((std::string("logo movie left out: ") + error.what()).c_str()));
            }
        }
        // Set even when there is no player or the movie failed to start; draw() clears it again
        // and update() goes on to step 4.
        _movie = true;
        return Running;
    case 4:
        PostEventAfter(this, 0.0f, 5);
        startLogo(0);
        return Running;
    case 5:
    case 6:
    case 7:
    case 8:
        // Steps 5 to 8 map to logos 0 to 3, so step 7 starts logo 2.
        startLogo(step - 5);
        return Running;
    case 9:
        PostEventAfter(this, 0.0f, 10);
        return Idle;
    case 10:
        if (_title.IsBuilt()) {
            _title.mode = CTitleUiCtrl::kWarning;
            try {
                _title.StartWarning();
            } catch (const std::exception& error) {
                _title.warning.state = -1; // no pages to show
                Xellib::DebugLog::getInstance().printError(
                    tsd::string((std::string("warning notice refused: ") + error.what()).c_str()));
            }
        }
        PostEventAfter(this, 0.0f, 11);
        return Idle;
    case 11:
        return Running;
    case 12:
        PostEventAfter(this, 0.0f, 13);
        return Idle;
    case 13:
        _title.Release();
        std::printf("Notices shown.\n");
        std::fflush(stdout);
        return End();
    default:
        return Idle;
    }
}

std::int32_t TLicenseScene::update() {
    const std::int32_t step = _step;
    if (step == 3) {
        CMoviePlayer* movie = SoundManager::GetMoviePlayer();
        // The pad is tested for held buttons, so one already down when the movie starts cuts it;
        // the mouse needs a fresh press.
        const Xellib::Pad pad(0);
        if (movie != nullptr &&
            ((pad.held & kPadButtons) != 0 ||
             (Xellib::WmMouse::getInstance()->state().pressed & kLeftOrRightClick) != 0)) {
            movie->Stop();
        }
        // Tested after the stop, so a cut, a natural end and a missing player all leave by this
        // one path.
        if (movie == nullptr || !movie->IsPlaying()) {
            _step = -1; // the movie's step is over; only step 4 moves on
            PostEventAfter(this, 0.0f, 4);
        }
    } else if ((step >= 4 && step <= 8) || step == 10 || step == 11) {
        _title.Update(frameStep());
        if (_title.mode == CTitleUiCtrl::kNone) {
            // Step 8 yields 9, which leads to the warning; steps 10 and 11 both yield 12, the way
            // out.
            const std::int32_t next = step <= 8 ? step + 1 : 12;
            _step = -1; // one post per step
            PostEventAfter(this, 0.0f, next);
        }
    }
    return Running;
}

void TLicenseScene::draw() {
    if (_movie) {
        CMoviePlayer* movie = SoundManager::GetMoviePlayer();
        // The frame copy maps the movie texture: drawing thread only.
        if (movie != nullptr) {
            movie->Update();
            movie->Draw();
        }
        // A movie that ended, was cut or never started hands the screen to the logos.
        _movie = movie != nullptr && movie->IsPlaying();
        // Returns even on the pass where the movie ends, so logos are drawn from the next call at
        // the earliest.
        return;
    }
    const std::int32_t step = _step;
    if (step >= 4 && step <= 8 && _title.mode != CTitleUiCtrl::kNone) {
        _title.ShowLogos();
    }
}
