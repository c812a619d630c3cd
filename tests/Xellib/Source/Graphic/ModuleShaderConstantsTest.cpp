/*
 * Checks that the shader constant identifiers held by several graphic modules equal the hash of
 * their names, so separate copies of one name address the same constant.
 */
#include "Xellib/Source/Graphic/ModuleShaderConstants.h"

#include <gtest/gtest.h>

#include "Xellib/Source/System/HashName.h"

namespace {

TEST(ModuleShaderConstants, EachModuleHashesItsNames) {
    using namespace Xellib;
    EXPECT_EQ(FontBackward::Font3DConstants::Local, hashName("Local"));
    EXPECT_EQ(FontBackward::Font3DConstants::ViewProject, hashName("ViewProject"));
    EXPECT_EQ(FontBackward::Font3DConstants::Focus, hashName("Focus"));
    EXPECT_EQ(FontBackward::Font3DConstants::AmbientColor, hashName("AmbientColor"));
    EXPECT_EQ(DeferredLightConstants::View, hashName("View"));
    EXPECT_EQ(DeferredLightConstants::Project, hashName("Project"));
    EXPECT_EQ(Qmd2Constants::Bone, hashName("Bone"));
    // Copies of one name in different modules are equal.
    EXPECT_EQ(Qmd2InstanceConstants::Local, Qmd2InstanceConstants::SecondLocal);
    EXPECT_EQ(Qmd2InstanceConstants::Local, FontBackward::Font3DConstants::Local);
    EXPECT_EQ(Qmd2InstanceConstants::ViewProject, DeferredLightConstants::ViewProject);
    // Two constants that were both left at zero would also compare equal, so one is checked
    // against zero as well.
    EXPECT_NE(Qmd2InstanceConstants::Local, 0u);
}

} // namespace
