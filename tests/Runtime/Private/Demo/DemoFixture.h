#pragma once

#include "Runtime/Private/Demo/DemoDataBase.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Resource/ResourceManager.h"
#include "SampleGame/Writers/DemoPackageWriter.h"
#include "SampleGame/Writers/QmoWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"
#include "tests/Runtime/Private/Obj/Component/Model/ModelFixture.h"
#include "tests/support/GraphicsDevice.h"

#include <string>
#include <vector>

namespace DemoTest {

using XelEngine::Private::ResourceManager;

inline std::vector<std::uint8_t> modelImage() {
    return ModelTest::modelImage({"root"}, 1);
}

inline std::vector<std::uint8_t> textureImage() {
    return TestSupport::dataTextureImage(1);
}

inline std::vector<std::uint8_t> motionImage() {
    return TestSupport::QmoWriter().frames(30).node("root").key(0, 0, 0.0f).build();
}

// A joint animation whose pair table maps "arm_L" to "arm_R".
class MirroredAnim : public XelEngine::Component::ModelAnim {
public:
    std::string getMirrorJointName(const std::string& joint) const override {
        return joint == "arm_L" ? "arm_R" : std::string();
    }
};

// A model and its texture filed under one name, as a cutscene package files them.
inline std::vector<TestSupport::DemoFile> modelAndTexture(const std::string& name) {
    return {{name, modelImage()}, {name, textureImage()}};
}

// An engine with an arena and the stand-in graphics device, so registered files become resources.
class DemoFixture : public EngineTest::EventDataBaseFixture {
protected:
    std::size_t arenaBytes() const override { return std::size_t{8} << 20; }

    void TearDown() override {
        // Resource objects live in the arena: they go while it is still there.
        while (!demos()->demos().empty()) {
            demos()->unregistDemo(demos()->demos().front().name);
        }
        for (int type = 0; type < 5; ++type) {
            ResourceManager::getInstance()->clearType(type);
        }
        EventDataBaseFixture::TearDown();
    }

    void regist(const std::string& name, const std::vector<std::uint8_t>& package) {
        XelEngine::registDemoData(demos(), package.data(), package.size(), name);
    }
    static XelEngine::DemoDataBase* demos() { return XelEngine::DemoDataBase::getInstance(); }
    static std::vector<std::string> registered() {
        std::vector<std::string> names;
        for (const XelEngine::DemoData& demo : demos()->demos()) {
            names.push_back(demo.name);
        }
        return names;
    }
    // The reference count of a resource, 0 when the registry does not hold it.
    static int references(const char* name, int type) {
        const XelEngine::Private::ResourceRecord* record = ResourceManager::getInstance()->find(name, type);
        return record == nullptr ? 0 : record->referenceCount;
    }

    TestSupport::GraphicsDevice gpu;
};

} // namespace DemoTest
