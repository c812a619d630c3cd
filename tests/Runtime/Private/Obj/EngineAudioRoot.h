#pragma once

#include "Platform/Sound/Testing.h"
#include "Runtime/Private/Audio/AppAudioSetup.h"
#include "Runtime/Private/EngineGenerateCrass.h"
#include "Runtime/Private/Obj/AudioRootObject.h"

#include <gtest/gtest.h>

namespace EngineTest {

// An audio root over the default device installed as the engine's, with its categories set up and the
// default generators installed; the device's start-up lines are kept off the test's output.
inline XelEngine::AudioRootObject* installAudioRoot() {
    SoundKit::Testing::reset();
    ::testing::internal::CaptureStdout();
    XelEngine::AudioRootObject* root = XelEngine::AudioRootObject::createWithDefaultDevice();
    XelEngine::setAudioRoot(root);
    XelEngine::setupAudioCategories(root->getDevice());
    ::testing::internal::GetCapturedStdout();
    XelEngine::installDefaultGenerators();
    return root;
}

inline void removeAudioRoot(XelEngine::AudioRootObject* root) {
    XelEngine::setAudioRoot(nullptr);
    root->release();
}

} // namespace EngineTest
