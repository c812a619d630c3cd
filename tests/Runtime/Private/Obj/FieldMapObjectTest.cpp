/*
 * Checks that a field object loads a model file and a texture pack together or not at all, and
 * that it can list its models. SetUp() writes one small valid file of each kind, and the tests
 * pass these or damaged ones to loadField(). On success the model becomes a child of the field and
 * its name is recorded; on failure it stays outside. findComponents() then works on the field's
 * children.
 */
#include "Runtime/Private/Obj/FieldMapObject.h"

#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"
#include "tests/support/ModelGraphics.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace CollisionTest;
using XelEngine::FieldMapObject;
using XelEngine::Component::Model;

void writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // Binary mode keeps the bytes as they are on platforms that translate line ends. The stream
    // closes on return, so the file is complete before it is loaded.
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds a small model in memory: three vertices at x = 0, 1 and 2, one material, one mesh and one
// node. The single mesh is what the loading test counts.
std::vector<std::uint8_t> modelImage() {
    TestSupport::Qmd2Writer w;
    w.flags(0x0097);
    for (int i = 0; i < 3; ++i) {
        TestSupport::Qmd2Writer::Vertex v;
        v.position = {static_cast<float>(i), 0.0f, 0.0f};
        w.vertex(v);
    }
    w.material(TestSupport::Qmd2Writer::code("AAA0"));
    w.mesh({0, 1, 2});
    w.node(0, 0, {TestSupport::Qmd2Writer::attach(2, 0), TestSupport::Qmd2Writer::attach(3, 0)});
    return w.build();
}

class FieldMapObjectTest : public CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        gpuArena.resize(1u << 16);
        // The size is passed in bytes, not elements. The memory object gets a raw pointer, so the
        // vector must not be resized after this.
        memory.setGpuArena(gpuArena.data(), static_cast<std::uint32_t>(gpuArena.size() * sizeof(Vector4)));
        field = XelEngine::createComponent<FieldMapObject>(false);
        created.insert(created.begin(), field);
        writeFile("field.qmd2", modelImage());
        // A valid pack without textures: loading it gives a texture object whose count is 0, not a
        // null pointer.
        writeFile("field.pack", TestSupport::dataTexturePack({}));
    }
    Model* model() {
        auto* m = XelEngine::createComponent<Model>(true);
        return m;
    }

    TestSupport::TempDir dir{true};
    TestSupport::ModelGraphics gpu;
    std::vector<Vector4> gpuArena;
    FieldMapObject* field = nullptr;
};

TEST_F(FieldMapObjectTest, BothFilesLoadOneModelWithItsTextures) {
    Model* m = model();
    field->loadField(m, "field.qmd2", "field.pack", "stage");
    ASSERT_EQ(field->fieldNames().size(), 1u);
    EXPECT_EQ(field->fieldNames()[0].name, "stage");
    EXPECT_EQ(m->getParent(), field);
    EXPECT_STREQ(m->getUserName(), "stage");
    ASSERT_NE(m->getModel(), nullptr);
    EXPECT_EQ(m->getModel()->getMeshCount(), 1);
    ASSERT_NE(m->getTextures(), nullptr);
    EXPECT_EQ(m->getTextures()->getCount(), 0);
}

TEST_F(FieldMapObjectTest, MissingShortOrCorruptFilesLoadNothing) {
    const auto image = modelImage();
    // The first 40 bytes of a valid image, so the file opens but its contents break off.
    writeFile("short.qmd2", std::vector<std::uint8_t>(image.begin(), image.begin() + 40));
    writeFile("short.pack", {1, 0, 0, 0});
    struct Case {
        const char* name;
        const char* modelPath;
        const char* texturePath;
    } cases[] = {
        {"no model", "none.qmd2", "field.pack"},
        {"no textures", "field.qmd2", "none.pack"},
        {"short model", "short.qmd2", "field.pack"},
        {"short pack", "field.qmd2", "short.pack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model* m = model();
        // A failed load leaves the model without a parent, so it is put on the fixture's list
        // itself.
        created.push_back(m);
        field->loadField(m, c.modelPath, c.texturePath, "stage");
        EXPECT_TRUE(field->fieldNames().empty());
        // The name is set even when loading fails, so a user name is no sign of a loaded model;
        // getModel() is.
        EXPECT_STREQ(m->getUserName(), "stage");
        EXPECT_EQ(m->getParent(), nullptr);
        // This holds for a good model file with a bad pack too: one failing file keeps the other
        // from being installed.
        EXPECT_EQ(m->getModel(), nullptr);
    }
}

TEST_F(FieldMapObjectTest, FindComponentsListsTheFieldsModels) {
    // The null entry shows that the list is emptied even when nothing is found and the result is
    // false.
    std::vector<Model*> found{nullptr};
    EXPECT_FALSE(field->findComponents(found));
    EXPECT_TRUE(found.empty());
    Model* first = model();
    field->loadField(first, "field.qmd2", "field.pack", "stage");
    // A model created without files counts as well, while the plain component attached next is
    // left out.
    Model* second = field->createModel(nullptr, nullptr, "sky");
    field->attachChild(XelEngine::createComponent<XelEngine::Component::ComponentBase>(true));
    auto* animated = XelEngine::createComponent<XelEngine::Component::ModelAnim>(true);
    field->attachChild(animated);
    // Derived classes count: their class chain holds "Model".
    ASSERT_TRUE(field->findComponents(found));
    EXPECT_EQ(found, (std::vector<Model*>{first, second, animated}));
}

} // namespace
