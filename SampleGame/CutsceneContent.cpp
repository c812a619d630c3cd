#include "SampleGame/CutsceneContent.h"

#include "SampleGame/SampleShaders.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/Writers/DemoPackageWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"

#include "Runtime/Private/Effect/FxShader.h"

#include <utility>

namespace TestSupport {

namespace {

// Event timings of the package's types.
constexpr int kOneShot = 1;
constexpr int kRange = 2;

DemoVariable text(const char* name) {
    return {name, "STRING", "", "0"};
}
DemoVariable number(const char* name, const char* init = "0") {
    return {name, "INT", init, "0"};
}
DemoVariable real(const char* name, const char* init = "0") {
    return {name, "FLOAT", init, "0"};
}
DemoVariable flag(const char* name, const char* init = "0") {
    return {name, "BOOL", init, "0"};
}
DemoVariable vector(const char* name, const char* init = "0,0,0") {
    return {name, "VECTOR3", init, "0"};
}

std::vector<DemoVariable> effectVariables() {
    return {text("eff_name"),         vector("pos"),        vector("rot"),
            vector("scl", "1,1,1"),   text("bind_cast"),    text("bind_comp"),
            flag("bind_follow", "1"), flag("bind_not_rot"), flag("rend_timing"),
            number("rend_priority"),  flag("z_sort_off"),   number("delete_method")};
}

std::vector<DemoVariable> soundVariables(const char* cue) {
    return {text(cue), text("bind_cast"), text("bind_comp")};
}

} // namespace

void AddCutsceneEvents(DemoPackageWriter& package, const std::string& cast) {
    using Values = std::vector<std::pair<std::string, std::string>>;
    const auto once = [&package](const char* type, int frame, Values values) {
        package.event({type, static_cast<float>(frame), -1.0f, std::move(values)});
    };
    const auto range = [&package](const char* type, int from, int to, Values values) {
        package.event({type, static_cast<float>(from), static_cast<float>(to), std::move(values)});
    };
    package.eventType("Effect_OneShot", kOneShot, effectVariables())
        .eventType("Effect_Loop", kRange, effectVariables())
        .eventType("Effect2D_Oneshot", kOneShot, effectVariables())
        .eventType("Effect2D_Loop", kRange, effectVariables())
        .eventType("SE_OneShot", kOneShot, soundVariables("se_name"))
        .eventType("SE_Loop", kRange, soundVariables("se_name"))
        .eventType("Voice", kOneShot, soundVariables("voice_name"))
        .eventType("CameraShake", kOneShot, {number("use_priset")})
        .eventType("ScreenFade", kOneShot, {real("frame"), number("type")})
        .eventType("DispIllust", kOneShot, {text("illust"), real("swap_frame"), number("disp", "1")})
        .eventType("playBGM", kOneShot, {text("bgm_name"), number("type")})
        .eventType("PostEffectUpdate", kOneShot, {text("file"), text("name"), real("frame")})
        .eventType("BarrierUpdate", kOneShot, {number("id"), number("action"), number("pat")})
        .eventType("Berserk", kOneShot, {text("cast"), number("type")})
        .eventType("ChangeWeapon", kOneShot, {text("cast"), number("current")})
        .eventType("FacialUpdate", kOneShot, {text("cast"), number("facial"), real("fusion_frame")})
        .eventType("DispCastParts", kOneShot, {text("cast"), number("parts"), number("disp", "1")})
        .eventType("DispWeapon", kOneShot, {text("cast"), number("wep_type")})
        .eventType("DispExModel", kOneShot, {text("cast"), text("target"), number("disp", "1")})
        .eventType("PhysicsNormalize", kOneShot, {text("cast"), flag("pre_reset"), number("num_simulate")})
        .eventType("RenderSkinTexture", kOneShot,
                   {text("cast"), number("type"), real("alpha"), real("frame"), flag("body")})
        .eventType("SendEvent", kOneShot, {text("cast"), text("event")});

    // The screen opens from black; a gust, then the fire crackles round her and the music changes.
    once("ScreenFade", kCutsceneFadeInAt, {{"type", "1"}, {"frame", "15"}});
    once("SE_OneShot", 42, {{"se_name", kCutsceneGust}});
    range("SE_Loop", 44, kCutsceneFireEnds, {{"se_name", kCutsceneFire}, {"bind_cast", cast}});
    once("playBGM", 45, {{"bgm_name", kCutsceneMusic}});
    // Sparks where she stands and a glow round her; a flash and a haze over the screen.
    once("Effect_OneShot", 50, {{"eff_name", kCutsceneSpark}, {"pos", "2,1,3"}});
    range("Effect_Loop", 50, 130, {{"eff_name", kCutsceneAura}, {"bind_cast", cast}, {"delete_method", "2"}});
    once("Effect2D_Oneshot", 52, {{"eff_name", kCutsceneFlash}});
    range("Effect2D_Loop", 52, 120, {{"eff_name", kCutsceneHaze}, {"scl", "0.01,0.01,0.01"}});
    // She speaks, looks grim and rallies; the ground shakes.
    once("Voice", 56, {{"voice_name", kCutsceneVoice}, {"bind_cast", cast}});
    once("CameraShake", kCutsceneShakeAt, {{"use_priset", "3"}});
    once("FacialUpdate", 64, {{"cast", cast}, {"facial", "7"}, {"fusion_frame", "5"}});
    once("Berserk", 66, {{"cast", cast}, {"type", "0"}});
    once("ChangeWeapon", 68, {{"cast", cast}, {"current", "0"}});
    once("DispWeapon", 70, {{"cast", cast}, {"wep_type", "1"}});
    once("DispCastParts", kCutscenePartsHiddenAt, {{"cast", cast}, {"parts", "0"}, {"disp", "0"}});
    once("DispExModel", 74, {{"cast", cast}, {"target", "cape"}, {"disp", "1"}});
    once("PhysicsNormalize", 76, {{"cast", cast}, {"pre_reset", "1"}, {"num_simulate", "2"}});
    once("RenderSkinTexture", kCutsceneSkinAt,
         {{"cast", cast}, {"type", "0"}, {"alpha", "1"}, {"body", "1"}});
    once("DispCastParts", kCutscenePartsShownAt, {{"cast", cast}, {"parts", "0"}, {"disp", "1"}});
    once("SendEvent", 80, {{"cast", cast}, {"event", "EnableNearCameraAlpha"}});
    once("BarrierUpdate", 82, {{"id", "0"}, {"action", "0"}});
    // The cutscene's look, and the town as it was, shown over the scene for a while.
    once("PostEffectUpdate", kCutsceneIllustFrom, {{"file", "DemoDefault"}, {"frame", "1"}});
    once("DispIllust", kCutsceneIllustFrom,
         {{"illust", kCutsceneIllust}, {"swap_frame", "10"}, {"disp", "1"}});
    once("DispIllust", kCutsceneIllustTo, {{"swap_frame", "10"}, {"disp", "0"}});
    // To black, and back for play.
    once("ScreenFade", kCutsceneFadeOutAt, {{"type", "2"}, {"frame", "10"}});
    once("ScreenFade", kCutsceneFadeOutAt + 20, {{"type", "0"}});
}

std::vector<std::string> CutsceneEffectNames() {
    return {kCutsceneSpark, kCutsceneAura};
}

std::vector<CueSpec> CutsceneCues() {
    // The kit plays in real time: the loop outlasts any run, so its event alone ends it.
    return {{kCutsceneGust, 1.0}, {kCutsceneFire, 600.0}, {kCutsceneVoice, 1.0}};
}

std::vector<EffectShaderFileRecord> EffectShaderRecords() {
    constexpr std::uint32_t kVertex = 0;
    constexpr std::uint32_t kPixel = 1;
    std::vector<EffectShaderFileRecord> records;
    for (std::int32_t i = 0; i < Fx::fxShaderDx11::kFixedCount; ++i) {
        const Fx::ShaderPair pair = Fx::fxShaderDx11::fixedEntry(i);
        const auto real = SampleEffectShaders().find(i);
        for (const std::uint32_t kind : {kVertex, kPixel}) {
            const bool known = real != SampleEffectShaders().end();
            std::vector<std::uint8_t> bytecode =
                kind == kVertex ? (known ? real->second.vertex : PlaceholderVertexShader())
                                : (known ? real->second.pixel : PlaceholderPixelShader());
            records.push_back({pair.code, kind, pair.variant, std::move(bytecode)});
        }
    }
    return records;
}

void AddCutsceneContent(StageDataTree& tree) {
    tree.boot.effectShaders = EffectShaderRecords();
    tree.boot.demoTexts.emplace_back(kCutsceneVoice, kCutsceneLine);
    DdsSpec picture;
    picture.width = kCutsceneIllustWidth;
    picture.height = kCutsceneIllustHeight;
    tree.illustrations.emplace_back(kCutsceneIllust, dataTexturePack({ddsImage(picture)}));
}

} // namespace TestSupport
