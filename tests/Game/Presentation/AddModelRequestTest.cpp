/*
 * Follows a request to add a model from Init, which looks up the model and its physics images,
 * through the AddModel event to the model component and the affector hung under it. The packs are
 * built in memory, written below a temporary directory and loaded through a real catalogue.
 * Loading has a fixed order: the pack with the settings document comes first, then the settings
 * read from it, then the physics pack they name. Failed lookups are tested both directly, where
 * Init throws, and through a pawn cache, which moves on to its next model.
 */
#include "Common/StartSettingsReader.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Presentation/ModelComponent.h"
#include "Game/Presentation/ModelSetting.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/FileManager.h"
#include "Xellib/Source/Resource/XmlReader.h"
#include "tests/Game/Presentation/Physics/PhysicsFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using TestSupport::BinaryXmlWriter;

// Makes a settings node that is found by the hash of its name; the caller puts the value on the
// node returned.
BinaryXmlWriter::NodeId entry(BinaryXmlWriter& doc, BinaryXmlWriter::NodeId parent, const char* name) {
    const auto node = doc.element(parent, 0);
    doc.hashOf(node, 4, name);
    return node;
}

// Start settings naming the physics pack, its tag prefixes and the bust row image.
std::vector<std::uint8_t> startSettings() {
    BinaryXmlWriter doc;
    const auto root = doc.element(doc.root(), 1);
    doc.hashOf(root, 4, "Root");
    // A prefix is joined to a model's physics name: phys_ and hair give phys_hair, the entry that
    // SetUp writes into the physics pack.
    doc.string(entry(doc, root, "PhysicsTag"), 2, "phys_");
    doc.string(entry(doc, root, "PhysicsCollisionTag"), 2, "coll_");
    // Only the pack's name, without its extension; the file list built in SetUp leads from it to
    // model_physics.cat.
    doc.string(entry(doc, root, "ModelPhysics"), 3, "model_physics");
    doc.string(entry(doc, root, "BustPhysics"), 3, "bust_rows");
    return doc.build();
}

// A character pack "em01" with the model "body", and the physics pack with the hair's chain and
// collider images and the bust rows, loaded through the catalogue the start settings read.
class AddModelRequestTest : public PhysicsTest::PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        // Every pack has to be on disk before the catalogue is asked for it below.
        TestSupport::DataPackWriter documents;
        documents.addDocument("Settings", "Start", startSettings());
        TestSupport::writeBytes("GameData/XmlScript.cat", documents.build());
        TestSupport::DataPackWriter physics;
        physics.add("phys_hair", "bin", fallingHair().build())
            .add("coll_hair", "bin", noColliders())
            .add("bust_rows", "bin", TestSupport::BustImageWriter{}.build());
        TestSupport::writeBytes("GameData/model_physics.cat", physics.build());
        TestSupport::DataPackWriter character;
        character.add("body", "qmd2", PhysicsTest::modelImage(PhysicsTest::skeleton()));
        TestSupport::writeBytes("GameData/em01.cat", character.build());

        BinaryXmlWriter list;
        const auto file = list.element(list.root(), 0);
        list.hashOf(file, 0, "model_physics").string(file, 1, "model_physics.cat").hashOf(file, 2, "cat");
        list.value(file, 3, 1);
        // Kept in a member declared before fileList, so the bytes passed to Walk last as long as
        // the list does.
        listImage = list.build();
        fileList.Walk(listImage.data(), static_cast<std::uint32_t>(listImage.size()));
        CFileManager::SetGlobal(&fileList);

        catalog.Initialize(0x100000);
        // The settings document lies in this pack, so it must be loaded and set as the system pack
        // before settings->Load(). The second poll comes after Load so that the physics pack named
        // there is in as well.
        CFileCatalog::Entry* xml = catalog.Request("XmlScript.cat", "cat", "XmlScript.cat", true);
        catalog.Request("em01", "cat", "em01.cat", true);
        ASSERT_TRUE(TestSupport::pollUntilLoaded(catalog));
        CXmlReader::SetSystemDocumentPack(xml);
        settings = std::make_unique<CStartSettingsReader>(&catalog);
        settings->Load();
        ASSERT_TRUE(TestSupport::pollUntilLoaded(catalog));
        CStartSettingsReader::SetGlobal(settings.get());
    }
    void TearDown() override {
        // Newest first, and before the base TearDown; clearing the list leaves no stale pointers
        // in it to be deleted a second time.
        for (auto it = created.rbegin(); it != created.rend(); ++it) {
            delete *it;
        }
        created.clear();
        CStartSettingsReader::SetGlobal(nullptr);
        CXmlReader::SetSystemDocumentPack(nullptr);
        CFileManager::SetGlobal(nullptr);
        PhysicsFixture::TearDown();
    }
    // Null, empty and negative arguments each switch something off: no model name makes Init take
    // the pack's first model, an empty physics name means no physics, and a negative bust index no
    // bust rows.
    static CPawnCacheModel hair(const char* model, const char* physicsName, std::int32_t bust) {
        CPawnCacheModel m;
        m.resourceName = CHashWrap("em01");
        m.modelName = model != nullptr ? CHashWrap(model) : CHashWrap();
        m.physicsName = physicsName;
        m.bustPhysicsIndex = bust;
        return m;
    }

    TestSupport::TempDir dir{true};
    std::vector<std::uint8_t> listImage;
    CFileManager fileList;
    CFileCatalog catalog;
    std::unique_ptr<CStartSettingsReader> settings;
};

TEST_F(AddModelRequestTest, InitFindsTheModelAndThePhysicsImages) {
    AddModelRequest request;
    request.Init(hair(nullptr, "hair", 1), CStringHash("body"), &catalog);
    EXPECT_EQ(request.targetName, CHashWrap("body"));
    EXPECT_EQ(request.modelId, CHashWrap("body").GetHash()); // the pack's first model
    ASSERT_NE(request.model, nullptr);
    EXPECT_TRUE(request.hasPhysics);
    // The sizes are compared with images built afresh, which ties each tag to the entry with its
    // own prefix.
    EXPECT_EQ(request.physicsTag.size, fallingHair().build().size());
    EXPECT_EQ(request.physicsCollisionTag.size, noColliders().size());
    EXPECT_TRUE(request.bustPhysics);
    EXPECT_EQ(request.bustIndex, 1);

    AddModelRequest plain;
    plain.Init(hair("body", "", 0), CStringHash("body"), &catalog);
    EXPECT_FALSE(plain.hasPhysics);
    EXPECT_FALSE(plain.physicsTag);

    // A bust index of -1 turns off the bust rows alone; the hair's chain is still found.
    AddModelRequest noBust;
    noBust.Init(hair("body", "hair", -1), CStringHash("body"), &catalog);
    EXPECT_TRUE(noBust.hasPhysics);
    EXPECT_FALSE(noBust.bustPhysics);

    AddModelRequest missing;
    // Each call lacks one thing: the model arm, then the image phys_tail, then the start settings.
    // The last asks for a model and physics that do exist, so only the cleared global can make it
    // throw, and it stands at the end because the lookups above need that global.
    EXPECT_THROW(missing.Init(hair("arm", "", 0), CStringHash("body"), &catalog), std::out_of_range);
    EXPECT_THROW(missing.Init(hair("body", "tail", 0), CStringHash("body"), &catalog), std::out_of_range);
    CStartSettingsReader::SetGlobal(nullptr);
    EXPECT_THROW(missing.Init(hair("body", "hair", 0), CStringHash("body"), &catalog), std::out_of_range);
}

TEST_F(AddModelRequestTest, AddModelHangsTheChainsUnderTheModel) {
    CEvent hub;
    // Listens on the hub under the name body, the same target name that the request is given.
    auto* model = XelEngine::createComponent<CModelComponent>(false, &hub, CStringHash("body"));
    created.push_back(model);
    AddModelRequest request;
    request.Init(hair(nullptr, "hair", -1), CStringHash("body"), &catalog);
    // The request is a local passed by address; the affector is there as soon as Send returns,
    // with no update in between.
    hub.Send(CHashWrap("AddModel"), &request);
    auto affectors = model->collectComponents<Physics::ModelAffector>("ModelAffector");
    ASSERT_EQ(affectors.size(), 1u);
    EXPECT_TRUE(affectors[0]->isActive());
    ASSERT_TRUE(affectors[0]->physics().enabled());
    EXPECT_FLOAT_EQ(affectors[0]->physics().particles()[1].position.y, PhysicsTest::kHair1Y);
    // The cast's hub reaches the affector.
    Physics::NormalizeRequest normalize{1, 10};
    hub.Send(CHashWrap("PhysicsNormalize"), &normalize);
    // Only pending: nothing in this test updates the affector after the send.
    EXPECT_TRUE(affectors[0]->requestPending());
}

TEST_F(AddModelRequestTest, APawnSkipsAModelItsDataLacks) {
    TPawn pawn(nullptr);
    std::vector<std::uint32_t> added;
    // Keeps just the model's hash, so nothing refers to the request once the event is over.
    pawn.Bind(CHashWrap("AddModel"), [&](void* data) {
        return added.push_back(static_cast<AddModelRequest*>(data)->modelId), false;
    });
    CPawnCache cache;
    cache.cacheResource = &catalog;
    // Missing from the pack and placed first on purpose: if the pawn stopped at it, added would
    // stay empty. Init throws for the same name, yet here the next model still arrives.
    cache.models[0] = hair("arm", "", -1);
    cache.models[1] = hair("body", "", -1);
    cache.modelCount = 2;
    cache.ApplyToPawn(&pawn);
    EXPECT_EQ(added, std::vector<std::uint32_t>{CHashWrap("body").GetHash()});
}

} // namespace
