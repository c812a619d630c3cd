#include "Game/Scene/CharacterSelectScene.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(TCharacterSelectScene, CreateAppendsTheSceneLastUnderTheSelectTask) {
    auto select = std::make_unique<CTask>();
    select->appendChild(new CTask());
    OpenCharacterRecord record;
    record.owner = select.get();
    record.open1 = 1;
    TCharacterSelectScene* scene = TCharacterSelectScene::Create(select.get(), record);
    EXPECT_EQ(scene->parent(), select.get());
    EXPECT_EQ(select->firstChild()->nextSibling(), scene);
    EXPECT_EQ(scene->Record().owner, select.get());
    EXPECT_EQ(scene->Record().open0, 1);
    EXPECT_EQ(scene->Record().open1, 1);
    EXPECT_EQ(scene->Record().open2, 0);
    select->destroyChildren();
}

} // namespace
