/*
 * Builds pawns from a packed script that holds one element per tag and compares the resulting
 * child tasks by class, name and order. The fixture writes the script in memory, loads it through
 * a data pack and installs the global settings, effect grid and textures around each test. Helpers
 * turn a pawn's children into strings, so a whole build can be compared as one list. Grid marks
 * outlive a single build, which is why the order of builds and grid updates matters.
 */
#include "Common/EffectGrid.h"
#include "Common/NameHashConstants.h"
#include "Common/StartSettingsReader.h"
#include "Game/Pawn/EffectParts.h"
#include "Game/Pawn/Level.h"
#include "Game/Pawn/PawnScript.h"
#include "Pomlib/Audio/AppAudio.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "tests/Game/Pawn/PawnPartFixture.h"

#include "Game/Presentation/EffectTextures.h"
#include "SampleGame/BootDataTree.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using TestSupport::PawnScriptWriter;

std::string kindOf(const Xellib::Task* task) {
    int status = 0;
    // The demangler allocates its result with malloc, so it is released with free. On failure it
    // returns null, which free accepts, and the mangled name is used instead.
    char* name = abi::__cxa_demangle(typeid(*task).name(), nullptr, nullptr, &status);
    std::string kind = status == 0 ? name : typeid(*task).name();
    std::free(name);
    return kind;
}

// Every part's class and name, in child order.
std::vector<std::string> partsOf(TPawn* pawn) {
    std::vector<std::string> parts;
    for (Xellib::Task* t = pawn->firstChild(); t != nullptr; t = t->nextSibling()) {
        // A child that is not a TPawnChild, or whose name is None, is listed by class alone, as
        // TBuff is in the expected list.
        const auto* part = dynamic_cast<const TPawnChild*>(t);
        parts.push_back(kindOf(t) + (part != nullptr && !part->GetPartName().IsNone()
                                         ? std::string(":") + part->GetPartName().GetString()
                                         : std::string()));
    }
    return parts;
}

// A script with an element of every tag, each with the keys that make it build something.
std::vector<std::uint8_t> everyTag() {
    PawnScriptWriter doc;
    // Elements are written in rising tag order, which the expected parts follow. The 66 elements
    // give only 30 parts, so many tags add no child of their own.
    for (std::int32_t tag = 0; tag < 66; ++tag) {
        const auto element = doc.element(doc.root(), tag);
        switch (tag) {
        case 5:
            doc.text(element, 2, "Ef_Grid").text(element, 0, "fx");
            break;
        case 6:
            doc.text(element, 2, "se_step");
            break;
        case 22:
        case 23:
            doc.hash(element, 69, "Enemy");
            break;
        case 34:
            // This text matches the name of the empty wp0100 document that SetUp packs next to
            // em0100.
            doc.text(element, 80, "wp0100").text(element, 0, "rider");
            break;
        case 46:
            doc.boolean(element, 107, true).real(element, 91, 2.0f);
            break;
        case 65:
            doc.text(element, 80, "no_such_look");
            break;
        default:
            // The name carries the tag, so p7 in a result points straight back to element 7.
            doc.text(element, 0, ("p" + std::to_string(tag)).c_str());
            break;
        }
    }
    return doc.build();
}

class FullScriptBuild : public PawnPartTest::PawnPartFixture {
protected:
    void SetUp() override {
        PawnPartFixture::SetUp();
        auto& root = settings.ObtainGroup(CHashWrap("Root"));
        root.texts[CHashWrap("HPName")] = "HP";
        root.firstNumbers[CHashWrap("Enemy")] = 2;
        // The map holds raw 32-bit numbers, so the float 10.0 goes in as its bit pattern rather
        // than converted to the integer 10.
        settings.ObtainGroup(CHashWrap("EffectGrid")).firstNumbers[CHashWrap("Ef_Grid")] =
            std::bit_cast<std::uint32_t>(10.0f);
        CStartSettingsReader::SetGlobal(&settings);
        // Marks left in the grid by an earlier test could suppress the effect in the first build.
        CEffectGrid::Release();
        // Random decals take the preloaded blood decal textures.
        ASSERT_TRUE(TestSupport::loadEffectTexturePack(effectTextures));
        LoadEffectTextures(&effectTextures);
        TestSupport::DataPackWriter writer;
        writer.add(PawnScriptWriter::documentName("em0100"), "bin", everyTag());
        writer.add(PawnScriptWriter::documentName("wp0100"), "bin", PawnScriptWriter().build());
        image = writer.build();
        head.load(image.data(), static_cast<std::uint32_t>(image.size()));
        script.Load(head, "em0100");
    }
    void TearDown() override {
        // Pawns go first, with queued deletions carried out, so they are gone before the settings
        // and textures are withdrawn.
        stage.destroyChildren();
        manager->deleteQueued();
        CEffectGrid::Release();
        CStartSettingsReader::SetGlobal(nullptr);
        ReleaseEffectTextures();
        PawnPartFixture::TearDown();
    }
    TPawn* build() {
        TPawn* built = CreatePawnTask(&stage, nullptr);
        // Bound before the script is applied, because the level request is sent during the build.
        // The stored flag is true when the first 16 bytes of the request are all zero.
        built->Bind(NameHashConstants::SetLevel, [this](void* data) {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            levelRequests.push_back(std::all_of(bytes, bytes + 16, [](std::uint8_t b) { return b == 0; }));
            return false;
        });
        return BuildPawnFromScript(&script, built);
    }

    CStartSettingsReader settings;
    CFileCatalog effectTextures;
    std::vector<std::uint8_t> image;
    DataPack::Head head;
    CPawnScript script{nullptr};
    std::vector<bool> levelRequests;
};

// The class of every part and its name where the script gives one ("child" for a generated one).
std::vector<std::string> kindsOf(TPawn* pawn) {
    std::vector<std::string> kinds;
    for (const std::string& part : partsOf(pawn)) {
        // Generated names can differ in their tail, so everything after ":child" is cut off and
        // lists from different pawns stay comparable.
        const auto generated = part.find(":child");
        kinds.push_back(generated == std::string::npos ? part : part.substr(0, generated) + ":child");
    }
    return kinds;
}

std::string nameOf(TPawn* pawn, const char* kind) {
    for (const std::string& part : partsOf(pawn)) {
        // Searching backwards from position 0 makes this a prefix test, and the first match in
        // child order wins. Without a match the result is empty, which the grid checks use to
        // detect a missing effect.
        if (part.rfind(kind, 0) == 0) {
            return part;
        }
    }
    return "";
}

TEST_F(FullScriptBuild, EveryTagBuildsItsPartInRegistrationOrder) {
    const std::vector<std::string> expected{"TField:p0",         "TCharacter:p1",      "TBuff",
                                            "TParts:p4",         "TEffect:fx",         "TSound:child",
                                            "TFocusPoint:p7",    "THealth:p9",         "TBerserk:p10",
                                            "TCool:p11",         "TLevel:p16",         "TEcstasy:p18",
                                            "TStun:p19",         "TArmor:p20",         "TGroupe:p21",
                                            "TWeaponGroupe:p26", "TLocalPost:p31",     "TVolume:p32",
                                            "TLocalPawn:rider",  "TFace:p43",          "TDecal:child",
                                            "TObject:p50",       "TExp:p52",           "TDamageVolume:p54",
                                            "TAura:p55",         "TPawnFloating",      "TPawnFollowPlayer",
                                            "TSendVolume:p63",   "TReceiveVolume:p64", "TPostVolume:child"};
    TPawn* first = build();
    EXPECT_EQ(kindsOf(first), expected);

    // The second pawn gets the same parts under the same names, a fresh decal name, and no effect while
    // the first one's cell is marked.
    TPawn* second = build();
    std::vector<std::string> withoutEffect = expected;
    // Index 4 is TEffect:fx, the one entry that the marked cell suppresses.
    withoutEffect.erase(withoutEffect.begin() + 4);
    EXPECT_EQ(kindsOf(second), withoutEffect);
    // The lists above had their tails cut, so the full generated names are compared here.
    EXPECT_EQ(nameOf(first, "TSound"), nameOf(second, "TSound"));
    EXPECT_EQ(nameOf(first, "TPostVolume"), nameOf(second, "TPostVolume"));
    EXPECT_NE(nameOf(first, "TDecal"), nameOf(second, "TDecal"));
    EXPECT_EQ(levelRequests, (std::vector<bool>{true, true}));

    // Five world steps later the cell is free again.
    for (int i = 0; i < 4; ++i) {
        CEffectGrid::Update();
    }
    // Four updates are not enough. The refused build does not renew the mark, since one further
    // update frees the cell.
    EXPECT_EQ(nameOf(build(), "TEffect"), "");
    CEffectGrid::Update();
    EXPECT_EQ(nameOf(build(), "TEffect"), "TEffect:fx");
}

TEST_F(FullScriptBuild, TheEffectGridAdmitsEffectsItDoesNotList) {
    PawnScriptWriter doc;
    // Ef_Free has no entry in the EffectGrid settings group, so the second build in a row gets its
    // effect too.
    doc.text(doc.element(doc.root(), 5), 2, "Ef_Free");
    TestSupport::DataPackWriter writer;
    writer.add(PawnScriptWriter::documentName("fx0100"), "bin", doc.build());
    const auto bytes = writer.build();
    DataPack::Head pack;
    pack.load(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    CPawnScript effects(nullptr);
    effects.Load(pack, "fx0100");
    for (int i = 0; i < 2; ++i) {
        TPawn* built = BuildPawnFromScript(&effects, CreatePawnTask(&stage, nullptr));
        EXPECT_NE(dynamic_cast<TEffect*>(built->firstChild()), nullptr) << i;
    }
}

} // namespace
