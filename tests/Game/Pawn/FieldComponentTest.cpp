/*
 * Checks the stage field from its data to its users: the attribute table, loading models, touch
 * meshes and a navigation mesh from a pack, ray casts against the floors, and the parkour jumps
 * and sounds chosen from the surface. An attribute name on a mesh becomes a bit value at load, a
 * ray turns that value into a material number, and the number selects a sound. The tests publish
 * managers, settings and lists through global pointers, so locals among them are withdrawn before
 * they go out of scope.
 */
#include "Game/Pawn/FieldComponent.h"

#include "Common/StartSettingsReader.h"
#include "Game/Character/ActionOrder.h"
#include "Game/Character/ParkourJump.h"
#include "Game/Pawn/Field.h"
#include "Game/Pawn/PawnCache.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "Pomlib/Navi/NavMeshList.h"
#include "Runtime/Private/Obj/CollisionBlock.h"
#include "Runtime/Private/Obj/Component/Model/Model.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/NavMeshWriter.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"
#include "tests/support/ModelGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace CollisionTest;
using XelEngine::Component::CollisionBlock;

TEST(FieldAttributeTable, NamesEveryMaterialParkourAndAirCombination) {
    const auto& table = FieldAttributeTable();
    // Eleven rows come without a material: "air", then pl1 to pl5 with and without air. Each of
    // the 8 materials adds 12 rows, so 11 + 8 * 12 = 107.
    ASSERT_EQ(table.size(), 107u);
    EXPECT_STREQ(table[0].name, "air");
    EXPECT_STREQ(table[10].name, "pl5_air");
    EXPECT_STREQ(table[11].name, "gsoil");
    EXPECT_STREQ(table[106].name, "wdefault_pl5_air");
    // The values are sums of bits: one low bit for the material, 0x100 shifted by the parkour
    // level minus one, and 0x2000 for air. "gstone_pl3" is 4 + 0x400 = 1028, and
    // "wdefault_pl5_air" is 0x80 + 0x1000 + 0x2000 = 12416.
    const std::pair<const char*, std::uint32_t> samples[] = {
        {"air", 0x2000},      {"gsoil", 1},      {"gsoil_air", 8193},         {"gsoil_pl1", 257},
        {"gstone_pl3", 1028}, {"pl1_air", 8448}, {"wdefault_pl5_air", 12416}, {"grubble_pl4", 0x840}};
    for (const auto& [name, value] : samples) {
        const auto row = std::find_if(table.begin(), table.end(), [&](const FieldAttributeRow& r) {
            return std::string(r.name) == name;
        });
        ASSERT_NE(row, table.end()) << name;
        EXPECT_EQ(row->value, value) << name;
    }
}

TEST(OverwriteZPrepass, ChoosesTheDepthShaderByTheReplacedCode) {
    struct Case {
        const char* from;
        std::uint32_t variant;
        const char* to;
        std::uint32_t expected;
    };
    // The first three characters choose the depth shader and the fourth is carried over, so "NEOx"
    // becomes "ZANx"; a code with no rule of its own, such as "AAA?", becomes "ZNN?". High variant
    // bits are dropped: 0xFFFF ends as 0x10007, just as 0x3 does.
    for (const Case& c : {Case{"BGG1", 0x0, "ZGD1", 0x10121}, Case{"BGG2", 0x2, "ZGD2", 0x10127},
                          Case{"PBR?", 0x0, "ZND?", 0x10001}, Case{"MT0?", 0x3, "ZAD?", 0x10007},
                          Case{"WM0?", 0x0, "ZAN?", 0x10001}, Case{"NEOx", 0x0, "ZANx", 0x10001},
                          Case{"FRR0", 0x0, "ZAD0", 0x10001}, Case{"AAA?", 0xFFFF, "ZNN?", 0x10007}}) {
        // shaderCode takes an array of five characters, while the table holds pointers. The cast
        // is valid only because each string has exactly four characters and its terminator.
        std::uint32_t code = Xellib::shaderCode(*reinterpret_cast<const char(*)[5]>(c.from));
        std::uint32_t variant = c.variant;
        OverwriteZPrepass::shared().rewrite(code, variant);
        EXPECT_EQ(code, Xellib::shaderCode(*reinterpret_cast<const char(*)[5]>(c.to))) << c.from;
        EXPECT_EQ(variant, c.expected) << c.from;
    }
}

// One touch mesh of flat floors over [-5, 5]², each its own entry under the given attribute name.
std::vector<std::uint8_t> floors(const std::vector<std::pair<float, const char*>>& levels) {
    TestSupport::PolyDataSpec spec;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        spec.names.push_back({levels[i].second, 0});
        spec.addFace(static_cast<std::int32_t>(i), floorCorners(levels[i].first, -5, 5, -5, 5));
        // Ties the entry to its own name, so floors at different heights in one mesh can carry
        // different attributes.
        spec.entries[i].nameIndex = static_cast<std::int32_t>(i);
    }
    return TestSupport::writePolyData(spec);
}

class FieldTest : public CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        gpuArena.resize(1u << 16);
        // The arena has to be set before a field builds its models. Its size is passed in bytes,
        // not in vectors.
        memory.setGpuArena(gpuArena.data(), static_cast<std::uint32_t>(gpuArena.size() * sizeof(Vector4)));
    }
    void TearDown() override {
        // The field goes before the base fixture takes down what it is registered with. A test
        // that deletes the field itself must build a new one or set the pointer to null, or it
        // would be deleted twice.
        delete field;
        CollisionFixture::TearDown();
    }

    // A started field built from a pack of the given models and touch meshes, in that order.
    CFieldComponent* build(int models,
                           const std::vector<std::pair<const char*, std::vector<std::uint8_t>>>& touches) {
        TestSupport::DataPackWriter writer;
        for (int i = 0; i < models; ++i) {
            writer.add("m" + std::to_string(i), "qmd2", TestSupport::Qmd2Writer().build());
        }
        for (const auto& [name, image] : touches) {
            writer.add(name, "qch", image);
        }
        // A test that wants a navigation mesh has to fill this member before it calls build.
        if (!navigation.empty()) {
            writer.add("navi", "nav", navigation);
        }
        // This is the member, not the loop variable of the same name above. It and the pack stay
        // alive until after TearDown has deleted the field.
        image = writer.build();
        pack = std::make_unique<DataPack::Head>();
        pack->load(image.data(), static_cast<std::uint32_t>(image.size()));
        field = XelEngine::createComponent<CFieldComponent>(false);
        field->requestStart(true);
        field->LoadFieldEntry(*pack);
        return field;
    }
    // Casts straight down from y = 20 to y = -20. Surfaces whose mask is in passThrough are
    // skipped, and offset lifts the reported position off the surface. Whether anything was hit
    // goes to last, so check it before trusting the result.
    RayResult down(float x = 0.0f, std::int32_t passThrough = 0, float offset = 0.0f) {
        RayResult result;
        result.passThroughMask = passThrough;
        result.offset = offset;
        last = CastRayIfCollisionReady(result, {x, 20, 0, 1}, {x, -20, 0, 1});
        return result;
    }

    TestSupport::ModelGraphics gpu;
    std::vector<Vector4> gpuArena;
    std::vector<std::uint8_t> image;
    std::unique_ptr<DataPack::Head> pack;
    std::vector<std::uint8_t> navigation;
    CFieldComponent* field = nullptr;
    bool last = false;
};

TEST_F(FieldTest, BuildsItsModelsAndTouchMeshesFromTheEntry) {
    build(3, {{"ground", floors({{0, "gsoil_air"}})}, {"touch_boss", floors({{5, "gstone_pl3"}})}});
    EXPECT_EQ(manager->getFieldObject(), field);
    for (int i = 0; i < 3; ++i) {
        const auto found = field->getComponentsByName(("model" + std::to_string(i)).c_str());
        ASSERT_EQ(found.size(), 1u) << i;
        auto* model = dynamic_cast<XelEngine::Component::Model*>(found[0]);
        ASSERT_NE(model, nullptr);
        const std::vector<int> layers = model->getDrawLayers();
        EXPECT_EQ(std::count(layers.begin(), layers.end(), 1), 0);
        EXPECT_EQ(std::count(layers.begin(), layers.end(), 7), 1);
        EXPECT_EQ(std::count(layers.begin(), layers.end(), 10), 1);
    }
    const std::vector<int> layers = field->getDrawLayers();
    EXPECT_EQ(std::count(layers.begin(), layers.end(), 7), 1);
    EXPECT_EQ(std::count(layers.begin(), layers.end(), 10), 1);
    // The blocks are renamed by their order in the pack; the original name only decides the mask,
    // 2 for "ground" and 0x10000 for "touch_boss".
    CollisionBlock* ground = field->findCollisionBlock("touch0");
    CollisionBlock* boss = field->findCollisionBlock("touch1");
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(ground->mask, 2u);
    EXPECT_EQ(boss->mask, 0x10000u);
    // The names were looked up at load: "gsoil_air" is 1 + 0x2000 = 8193.
    EXPECT_EQ(ground->polyData().entries()[0].attribute, 8193);
    EXPECT_EQ(boss->polyData().entries()[0].attribute, 1028);

    // The navigation mesh goes to the stage's list only while one is published.
    CNavMeshList stage;
    // The list must be published before the field is built, because the mesh is handed over during
    // loading.
    CNavMeshList::SetGlobal(&stage);
    delete field;
    TestSupport::NavMeshWriter mesh;
    mesh.square(0, 0, 1, 1, 0);
    mesh.square(1, 0, 2, 1, 0);
    navigation = mesh.build();
    build(0, {{"ground", floors({{0, "gsoil"}})}});
    ASSERT_EQ(stage.size(), 1u);
    // x = 1.5 lies in the second square, which spans 1 to 2 and has index 1.
    EXPECT_EQ(stage.NearestPolygon(1.5f, 0.5f, 0.5f), 1);
    CNavMeshList::SetGlobal(nullptr);

    // Active and deactive reach the field through its gate.
    field->setActive(false);
    EXPECT_FALSE(field->isActive());
    field->setActive(true);
    EXPECT_TRUE(field->isActive());
}

TEST_F(FieldTest, RaysGoThroughPassThroughSurfacesToTheFirstSolidOne) {
    // The boss mesh's floors let a ray with its mask through.
    build(0,
          {{"ground", floors({{0, "gwood"}})},
           {"touch_boss", floors({{2, "gsoil"}, {4, "gsoil"}, {6, "gsoil"}, {8, "gsoil"}, {10, "gsoil"}})}});
    // The ray goes through the floors at 10, 8, 6, 4 and 2 and stops at the solid one at 0, which
    // the offset lifts to 0.25. Material 5 is "gwood".
    RayResult solid = down(0, 0x10000, 0.25f);
    ASSERT_TRUE(last);
    EXPECT_EQ(solid.hit, 1);
    EXPECT_NEAR(solid.position.y, 0.25f, 1e-4f);
    EXPECT_NEAR(solid.normal.y, 1.0f, 1e-5f);
    EXPECT_EQ(solid.material, 5);
    // Without the mask the first floor is the hit.
    RayResult blocked = down(0, 0, 0.0f);
    ASSERT_TRUE(last);
    EXPECT_NEAR(blocked.position.y, 10.0f, 1e-4f);
    EXPECT_EQ(blocked.material, 0);
    // Outside the floors nothing is hit.
    down(30, 0x10000);
    EXPECT_FALSE(last);
}

// Five surfaces can be passed, but not six: the cast then gives up, although solid ground lies
// below at 0. Stacking more pass-through floors on a stage would hide the ground from such rays.
TEST_F(FieldTest, ASixthPassThroughSurfaceReportsNoHit) {
    build(0, {{"ground", floors({{0, "gwood"}})},
              {"touch_boss", floors({{2, "a"}, {4, "a"}, {6, "a"}, {8, "a"}, {10, "a"}, {12, "a"}})}});
    RayResult result = down(0, 0x10000);
    EXPECT_FALSE(last);
    EXPECT_EQ(result.hit, 0);
}

TEST_F(FieldTest, MaterialsAndParkourJumpsFollowTheSurface) {
    // Names outside the table keep the mesh's attribute -1, whose material bits are all set.
    struct Case {
        const char* name;
        std::int32_t material;
    };
    // The material is the position of the low bit: "gwater" has bit 4 and "grubble" bit 6.
    // "wdefault", names without a material and unknown names all fall back to 0.
    const Case cases[] = {{"gsoil", 0},    {"gplant_air", 1}, {"gwater_pl2", 4}, {"grubble", 6},
                          {"wdefault", 0}, {"pl1_air", 0},    {"unknown", 0}};
    for (const Case& c : cases) {
        delete field;
        // Cleared so that a failure inside build, before it sets the new field, cannot make
        // TearDown delete the old one again.
        field = nullptr;
        build(0, {{"ground", floors({{0, c.name}})}});
        const RayResult result = down();
        ASSERT_TRUE(last) << c.name;
        EXPECT_EQ(result.material, c.material) << c.name;
    }
    delete field;
    field = nullptr;
    build(0, {{"ground", floors({{0, "gstone_pl3"}})}});
    CActionOrder order;
    // The segment from y = 1 to y = -1 crosses the floor at 0, and its pl3 attribute selects the
    // big jump. At x = 30 it misses the floor and no order is chosen.
    ASSERT_TRUE(ChooseParkourJump(Vector4{0, 1, 0, 1}, Vector4{0, -1, 0, 1}, order));
    EXPECT_EQ(order.startEvent, ParkourJumps::BigJump.event);
    EXPECT_FALSE(ChooseParkourJump(Vector4{30, 1, 0, 1}, Vector4{30, -1, 0, 1}, order));
}

TEST(FieldRay, WithoutAFieldObjectNothingIsHit) {
    XelEngine::ComponentManager manager;
    XelEngine::setComponentManager(&manager);
    RayResult result;
    // Set beforehand to prove that a failed cast clears an old hit and does not leave it standing.
    result.hit = 1;
    EXPECT_FALSE(CastRayIfCollisionReady(result, {0, 1, 0, 1}, {0, -1, 0, 1}));
    EXPECT_EQ(result.hit, 0);
    CActionOrder order;
    EXPECT_FALSE(ChooseParkourJump(Vector4{0, 1, 0, 1}, Vector4{0, -1, 0, 1}, order));
    XelEngine::setComponentManager(nullptr);
}

TEST(FieldPart, ActiveAndDeactiveSwitchTheFieldObject) {
    XelEngine::ComponentManager manager;
    XelEngine::setComponentManager(&manager);
    CEvent pawn;
    {
        CFieldSetting setting; // no resource cache: an empty field
        // The part lives in this inner block so that its end can be seen: the manager reports no
        // field object once the queue and the requests below are worked off.
        TField part(&pawn, "Field", setting);
        CFieldComponent* field = part.GetField();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(manager.getFieldObject(), field);
        pawn.Send("Deactive", nullptr);
        EXPECT_FALSE(field->isActive());
        pawn.Send("Active", nullptr);
        EXPECT_TRUE(field->isActive());
    }
    manager.deleteQueued();
    manager.flushRequests(false);
    EXPECT_EQ(manager.getFieldObject(), nullptr);
    XelEngine::setComponentManager(nullptr);
}

TEST(MaterialSound, PlaysTheStartSettingsCueOfTheKindOnTheMaterial) {
    CStartSettingsReader settings;
    // Groups are named by sound kind and then material, and the cue is the group's "SE" text.
    settings.ObtainGroup("HeelWood").texts[CHashWrap("SE")] = "se_heel_wood";
    settings.ObtainGroup("LargeZombieFallDownRubble").texts[CHashWrap("SE")] = "se_big_fall";
    CStartSettingsReader::SetGlobal(&settings);
    CEvent pawn;
    std::vector<std::pair<std::string, std::string>> played;
    pawn.Bind("PlayCharacterSound", [&](void* data) {
        const auto& sound = *static_cast<const CSoundSetting*>(data);
        played.emplace_back(sound.cue, sound.bind.jointName);
        return false;
    });
    // The name index is material + 7 * kind, here 5 + 7 * 1 = 12. The call below uses 6 + 7 * 13 =
    // 97, the last valid one.
    PlayMaterialSound(&pawn, 5, 1);
    PlayMaterialSound(&pawn, 6, 13);
    // Material 7 is turned away before the lookup; otherwise 7 + 7 * 0 would wrongly land on the
    // first name of the next kind.
    PlayMaterialSound(&pawn, 7, 0); // no material
    EXPECT_EQ(played, (std::vector<std::pair<std::string, std::string>>{{"se_heel_wood", "ido"},
                                                                        {"se_big_fall", "ido"}}));
    // Kind 14 gives index 98, one past the end, and kind -1 gives -1 or -7. Both go through the
    // checked array access and throw.
    for (const auto& [material, kind] : {std::pair{0, 14}, std::pair{6, -1}, std::pair{0, -1}}) {
        try {
            PlayMaterialSound(&pawn, material, kind);
            ADD_FAILURE() << material << " " << kind;
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "invalid array<T, N> subscript");
        }
    }
    try {
        PlayMaterialSound(&pawn, 0, 0); // "FootstepsSoil" is missing
        ADD_FAILURE();
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }
    // The calls that threw sent no sound event, so the count is still two.
    EXPECT_EQ(played.size(), 2u);
    EXPECT_EQ(MaterialSoundNames()[5 + 7 * 1], CHashWrap("HeelWood"));
    CStartSettingsReader::SetGlobal(nullptr);
}

} // namespace
