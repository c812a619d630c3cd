#include "Game/Scene/CharacterSelectScene.h"

TCharacterSelectScene* TCharacterSelectScene::Create(Xellib::Task* characterSelect,
                                                     const OpenCharacterRecord& record) {
    auto* scene = new TCharacterSelectScene(record);
    characterSelect->appendChild(scene);
    return scene;
}
