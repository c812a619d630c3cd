#include "Ui/Action/TalkWinUi.h"

namespace {
CTalkWinUi* g_talkWinUi = nullptr;
}

const tsd::string CTalkWinUi::FaceEko("face_eko");
const tsd::string CTalkWinUi::FaceVenn("face_venn");
const CHashWrap CTalkWinUi::AnimationIn("in");
const CHashWrap CTalkWinUi::AnimationOut("out");

std::pair<float, float> CTalkWinUi::FaceOpacities(float blend) {
    blend = blend < 0.0f ? 0.0f : (blend > 1.0f ? 1.0f : blend);
    return {blend, 1.0f - blend};
}

CTalkWinUi::~CTalkWinUi() {
    if (g_talkWinUi == this) {
        g_talkWinUi = nullptr;
    }
}

void CTalkWinUi::Init() {
    g_talkWinUi = this;
}

CTalkWinUi* CTalkWinUi::GetInstance() {
    return g_talkWinUi;
}

void CTalkWinUi::Open(const TalkWinParam& param) {
    text = param.text != nullptr ? param.text : "";
    speaker = param.speaker;
    displayTime = param.displayTime;
    replay = param.replay;
    textKey = param.textKey != nullptr ? param.textKey : "";
    ++opens;
    if (param.replay || !shown || animation != "in") {
        animation = "in";
        shown = false;
        currentSpeaker = "none";
    }
    SetSpeakerIcon(param.speaker);
    talking = true;
    shown = true;
}

void CTalkWinUi::Close() {
    if (shown) {
        animation = "out";
    }
}

void CTalkWinUi::ResetTalk() {
    shown = false;
    currentSpeaker = "none";
}

void CTalkWinUi::Update(float step) {
    if (animation == "in") {
        displayTime -= step;
        if (displayTime <= 0.0f) {
            displayTime = 0.0f;
            animation = "out";
        }
    } else if (animation == "out") {
        ResetTalk();
        talking = false;
        animation.clear();
    }
}
