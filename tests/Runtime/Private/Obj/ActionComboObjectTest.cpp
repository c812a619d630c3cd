/*
 * Checks that ActionComboObject makes its own ActCombo child on set-up and links it to the first
 * input pad attached, while later pads change nothing.
 */
#include "Runtime/Private/Obj/ActionComboObject.h"

#include "Runtime/Private/Obj/Component/Action/ActCombo.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "tests/Runtime/Private/Obj/Component/Action/ActManagerFixture.h"

#include <gtest/gtest.h>

namespace {

using XelEngine::Component::Action::ActCombo;

class ComboObjectTest : public EngineTest::ActManagerFixture {};

} // namespace

TEST_F(ComboObjectTest, CreatesItsComboAndLinksTheFirstPadThatJoins) {
    auto* object = XelEngine::createComponent<XelEngine::ActionComboObject>(false);
    ActCombo* combo = object->getCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->getParent(), object);
    EXPECT_EQ(combo->data().getPad(), nullptr);

    // A filled slot or no slot creates nothing.
    ActCombo* held = combo;
    // The slot holds a copy of the combo pointer, so a newly made combo written into it would
    // differ from the original.
    object->createCombo(&held);
    EXPECT_EQ(held, combo);
    object->createCombo(nullptr);

    auto* pad = XelEngine::createComponent<XelEngine::Component::InputPadBase>(true);
    object->attachChild(pad);
    EXPECT_EQ(combo->data().getPad(), pad);
    auto* second = XelEngine::createComponent<XelEngine::Component::InputPadBase>(true);
    object->attachChild(second);
    EXPECT_EQ(combo->data().getPad(), pad);
    // The combo and both pads are its children by now, so only the object is deleted here.
    delete object;
}
