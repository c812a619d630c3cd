#include "Common/StartSettingsReader.h"
#include "Game/Pawn/BuildHandler.h"
#include "Game/Pawn/BuildTable.h"
#include "Game/Pawn/DamageVolume.h"
#include "Game/Pawn/EffectParts.h"
#include "Game/Pawn/Field.h"
#include "Game/Pawn/PawnScript.h"
#include "Game/Presentation/ModelSetting.h"

#include "Runtime/Private/System/WorldManager.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileManager.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/ErrorLines.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThrownText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using TestSupport::PawnScriptWriter;

float oneFrame() {
    return 1.0f;
}

struct Pack {
    std::vector<std::uint8_t> image;
    DataPack::Head head;
};

std::unique_ptr<Pack>
packOf(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& documents) {
    TestSupport::DataPackWriter writer;
    for (const auto& [name, bytes] : documents) {
        writer.add(PawnScriptWriter::documentName(name), "bin", bytes);
    }
    auto pack = std::make_unique<Pack>();
    pack->image = writer.build();
    pack->head.load(pack->image.data(), static_cast<std::uint32_t>(pack->image.size()));
    return pack;
}

void read(CPawnScript& script, std::vector<std::uint8_t> bytes, const char* name = "em0100") {
    auto pack = packOf({{name, std::move(bytes)}});
    script.Load(pack->head, name);
}

using TestSupport::thrownText;

// A part made by a test's Build handler; it keeps the record it was given.
class MarkPart : public TPawnChild {
public:
    MarkPart(CEvent* hub, const CStringHash& name, int record) : TPawnChild(hub, name), record(record) {}
    int record;
};

std::vector<std::string> partNames(TPawn* pawn) {
    std::vector<std::string> names;
    for (Xellib::Task* t = pawn->firstChild(); t != nullptr; t = t->nextSibling()) {
        if (auto* part = dynamic_cast<MarkPart*>(t)) {
            names.push_back(std::string(part->GetPartName().GetString()) + ":" +
                            std::to_string(part->record));
        }
    }
    return names;
}

void registerMarkPart(CEvent* target, const char* name, int record) {
    RegisterBuild(
        target,
        [](TPawn* pawn, CStringHash partName, int value) {
            AttachPart<MarkPart>(pawn, partName, value);
            ++value; // a copy: the handler's own record stays
        },
        CStringHash(name), record);
}

class PawnBuild : public ::testing::Test {
protected:
    void SetUp() override { setTimerDeltaTimeSourceForTesting(&oneFrame); }
    void TearDown() override {
        stage.destroyChildren();
        stage.setState(Xellib::Task::Finished);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            stage.updateTree();
            stage.reapTree();
        }
    }
    TestSupport::RecordingTask stage;
};

TEST_F(PawnBuild, BuildsInOrderAndStoresTheNameAfterEndBuild) {
    CPawnScript script(nullptr);
    read(script, PawnScriptWriter().build(), "em0100");
    TPawn* pawn = CreatePawnTask(&stage, nullptr);
    std::vector<std::string> seen;
    script.Bind(NameHashConstants::Build, [&](void* data) {
        seen.push_back(std::string("Build:") + (data == pawn ? "pawn" : "?"));
        return false;
    });
    pawn->Bind(NameHashConstants::EndBuild, [&](void* data) {
        seen.push_back(std::string("EndBuild:") + pawn->GetName().c_str() + (data == nullptr ? "" : "?"));
        return false;
    });
    pawn->Bind(NameHashConstants::StartPawn, [&](void* data) {
        seen.push_back(std::string("StartPawn:") + pawn->GetName().c_str() + (data == pawn ? "" : "?"));
        return false;
    });
    EXPECT_EQ(BuildPawnFromScript(&script, pawn), pawn);
    EXPECT_EQ(seen, (std::vector<std::string>{"Build:pawn", "EndBuild:", "StartPawn:em0100"}));
    EXPECT_EQ(pawn->GetNameHash(), CHashWrap("em0100"));
    EXPECT_EQ(pawn->GetScript(), &script);
}

TEST_F(PawnBuild, EveryPawnGetsTheSamePartsInOrderFromFreshCopies) {
    CPawnScript script(nullptr);
    registerMarkPart(&script, "body", 1);
    registerMarkPart(&script, "sword", 2);
    TPawn* first = BuildPawnFromScript(&script, CreatePawnTask(&stage, nullptr));
    TPawn* second = BuildPawnFromScript(&script, CreatePawnTask(&stage, nullptr));
    const std::vector<std::string> expected{"body:1", "sword:2"};
    EXPECT_EQ(partNames(first), expected);
    EXPECT_EQ(partNames(second), expected);
    for (Xellib::Task* t = second->firstChild(); t != nullptr; t = t->nextSibling()) {
        EXPECT_EQ(t->priority(), 16);
        EXPECT_EQ(t->parent(), second);
    }
    EXPECT_EQ(AttachPart<MarkPart>(nullptr, CStringHash("x"), 0), nullptr);
}

TEST_F(PawnBuild, SendBuildAfterWaitsForWorldTime) {
    CEvent group;
    registerMarkPart(&group, "late", 3);
    TPawn* now = CreatePawnTask(&stage, nullptr);
    SendBuildAfter(now, &group, 0.0f);
    EXPECT_EQ(partNames(now), std::vector<std::string>{"late:3"});

    TPawn* pawn = CreatePawnTask(&stage, nullptr);
    SendBuildAfter(pawn, &group, 2.0f);
    auto* world = XelEngine::WorldManager::getInstance();
    world->setPause(true);
    frames(200);
    EXPECT_TRUE(partNames(pawn).empty());
    world->setPause(false);
    frames(118);
    EXPECT_TRUE(partNames(pawn).empty());
    frames(4);
    EXPECT_EQ(partNames(pawn), std::vector<std::string>{"late:3"});
}

TEST_F(PawnBuild, DeferredBlocksBuildWhenTheirTriggerArrives) {
    PawnScriptWriter doc;
    const auto outer = doc.element(doc.root(), 29);
    doc.hash(outer, 76, "Open");
    const auto inner = doc.element(outer, 29);
    doc.hash(inner, 76, "Close");
    CPawnScript script(nullptr);
    read(script, doc.build());
    ASSERT_EQ(script.SubHubCount(), 2u);
    registerMarkPart(script.GetSubHub(0), "door", 4);
    registerMarkPart(script.GetSubHub(1), "lock", 5);

    TPawn* pawn = BuildPawnFromScript(&script, CreatePawnTask(&stage, nullptr));
    pawn->Send(CHashWrap("Close"), nullptr); // not bound until the outer block is built
    EXPECT_TRUE(partNames(pawn).empty());
    pawn->Send(CHashWrap("Open"), nullptr);
    EXPECT_EQ(partNames(pawn), std::vector<std::string>{"door:4"});
    pawn->Send(CHashWrap("Close"), nullptr);
    EXPECT_EQ(partNames(pawn), (std::vector<std::string>{"door:4", "lock:5"}));
    pawn->Send(CHashWrap("Open"), nullptr); // each trigger builds the block again
    EXPECT_EQ(partNames(pawn), (std::vector<std::string>{"door:4", "lock:5", "door:4"}));

    // A delayed block builds two seconds of world time after each trigger.
    PawnScriptWriter delayed;
    const auto block = delayed.element(delayed.root(), 29);
    delayed.hash(block, 76, "Later").real(block, 128, 2.0f);
    CPawnScript later(nullptr);
    read(later, delayed.build());
    registerMarkPart(later.GetSubHub(0), "bell", 6);
    TPawn* waiting = BuildPawnFromScript(&later, CreatePawnTask(&stage, nullptr));
    waiting->Send(CHashWrap("Later"), nullptr);
    frames(118);
    EXPECT_TRUE(partNames(waiting).empty());
    frames(4);
    EXPECT_EQ(partNames(waiting), std::vector<std::string>{"bell:6"});
}

TEST_F(PawnBuild, EventElementsSendTheirValuesOnEveryPawnBuilt) {
    PawnScriptWriter doc;
    doc.text(doc.element(doc.root(), 30), 0, "done");
    const auto name = doc.element(doc.root(), 39);
    doc.hash(name, 90, "Name").text(name, 3, "sword");
    doc.hash(doc.element(doc.root(), 39), 90, "NoName");
    doc.hash(doc.element(doc.root(), 56), 90, "Int");
    const auto real = doc.element(doc.root(), 57);
    doc.hash(real, 90, "Float").real(real, 124, 2.5f);
    const auto text = doc.element(doc.root(), 58);
    doc.hash(text, 90, "Text").text(text, 125, "words");
    const auto hash = doc.element(doc.root(), 59);
    doc.hash(hash, 90, "Hash").hash(hash, 109, "Value");
    doc.hash(doc.element(doc.root(), 51), 97, "Boss");
    CPawnScript script(nullptr);
    read(script, doc.build());

    auto buildOne = [&] {
        TPawn* pawn = CreatePawnTask(&stage, nullptr);
        std::vector<std::string> seen;
        auto record = [&](const char* event, auto describe) {
            pawn->Bind(CHashWrap(event), [&seen, event, describe](void* data) {
                seen.push_back(std::string(event) + "=" + describe(data));
                return false;
            });
        };
        auto text = [](void* data) {
            return data == nullptr ? std::string("null")
                                   : std::string(static_cast<CStringHash*>(data)->GetString());
        };
        record("Finish", text);
        record("Name", text);
        record("NoName", text);
        record("Int", [](void* data) { return std::to_string(*static_cast<std::int32_t*>(data)); });
        record("Float", [](void* data) { return std::to_string(*static_cast<float*>(data)); });
        record("Text", text);
        record("Hash", [](void* data) {
            return std::string(*static_cast<CHashWrap*>(data) == CHashWrap("Value") ? "Value" : "?");
        });
        BuildPawnFromScript(&script, pawn);
        EXPECT_TRUE(pawn->HasTag(NameHashConstants::Boss));
        return seen;
    };
    const std::vector<std::string> expected{"Finish=done",    "Name=sword", "NoName=null", "Int=0",
                                            "Float=2.500000", "Text=words", "Hash=Value"};
    EXPECT_EQ(buildOne(), expected);
    EXPECT_EQ(buildOne(), expected);

    PawnScriptWriter other;
    other.hash(other.element(other.root(), 51), 97, "Minion");
    other.element(other.root(), 51);
    CPawnScript notBoss(nullptr);
    read(notBoss, other.build());
    EXPECT_FALSE(
        BuildPawnFromScript(&notBoss, CreatePawnTask(&stage, nullptr))->HasTag(NameHashConstants::Boss));
}

TEST_F(PawnBuild, ModelRequestsAreSentOnEveryPawnBuilt) {
    PawnScriptWriter doc;
    doc.text(doc.element(doc.root(), 24), 3, "cape");
    doc.text(doc.element(doc.root(), 25), 3, "hat");
    const auto swap = doc.element(doc.root(), 40);
    doc.text(swap, 3, "body").hash(swap, 92, "armour");
    CPawnScript script(nullptr);
    read(script, doc.build());
    TPawn* pawn = CreatePawnTask(&stage, nullptr);
    std::vector<std::string> seen;
    for (const char* event : {"Show", "Hide", "SwapModel"}) {
        pawn->Bind(CHashWrap(event), [&seen, event](void* data) {
            const std::string name = std::string(event) == "SwapModel"
                                         ? static_cast<CModelSetting*>(data)->targetName.GetString()
                                         : static_cast<CStringHash*>(data)->GetString();
            seen.push_back(std::string(event) + ":" + name);
            return false;
        });
    }
    BuildPawnFromScript(&script, pawn);
    EXPECT_EQ(seen, (std::vector<std::string>{"Show:cape", "Hide:hat", "SwapModel:body"}));

    PawnScriptWriter textures;
    const auto swapTexture = textures.element(textures.root(), 41);
    for (const char* name : {"red", "blue", "green", "red"}) {
        textures.hash(textures.element(swapTexture, 42), 82, name);
    }
    CPawnScript textured(nullptr);
    read(textured, textures.build());
    EXPECT_EQ(textured.TextureTable().at("blue"), 1u);
    EXPECT_EQ(textured.TextureTable().at("green"), 2u);
    EXPECT_EQ(textured.TextureTable().at("red"), 3u); // a repeat takes the count at its repeat
}

TEST_F(PawnBuild, GroupWeaponAndVertexMaskRequestsCarryTheirNames) {
    PawnScriptWriter doc;
    doc.hash(doc.element(doc.root(), 22), 69, "Enemy");
    doc.element(doc.root(), 23); // its group name is missing
    doc.element(doc.root(), 28);
    doc.text(doc.element(doc.root(), 36), 3, "body");
    const auto hide = doc.element(doc.root(), 36);
    doc.text(hide, 3, "head").hash(hide, 83, "scar").integer(hide, 84, 0);
    CPawnScript script(nullptr);
    read(script, doc.build());
    EXPECT_EQ(script.MissingAttributes(), 1u);
    TPawn* pawn = CreatePawnTask(&stage, nullptr);
    std::vector<std::string> seen;
    for (const char* event : {"NewGroupe", "NewAttackGroupe", "EquipWeapon"}) {
        pawn->Bind(CHashWrap(event), [&seen, event](void* data) {
            const CHashWrap& hash = *static_cast<CHashWrap*>(data);
            seen.push_back(std::string(event) + ":" +
                           (hash == CHashWrap("Enemy") ? "Enemy"
                            : hash.IsNone()            ? "0"
                                                       : "?"));
            return false;
        });
    }
    for (const char* event : {"ShowVertexMask", "HideVertexMask"}) {
        pawn->Bind(CHashWrap(event), [&seen, event](void* data) {
            const auto* request = static_cast<VertexMaskRequest*>(data);
            seen.push_back(std::string(event) + ":" + request->model->GetString() +
                           (*request->mask == CHashWrap("scar") ? ":scar"
                            : request->mask->IsNone()           ? ":0"
                                                                : ":?"));
            return false;
        });
    }
    BuildPawnFromScript(&script, pawn);
    EXPECT_EQ(seen, (std::vector<std::string>{"NewGroupe:Enemy", "NewAttackGroupe:0", "EquipWeapon:0",
                                              "ShowVertexMask:body:0", "HideVertexMask:head:scar"}));
    EXPECT_EQ(script.MissingAttributes(), 1u);
}

TEST_F(PawnBuild, PoolsRefuseTheElementBeyondTheirBound) {
    PawnScriptWriter doc;
    for (int i = 0; i < 101; ++i) {
        const auto block = doc.element(doc.root(), 29);
        doc.hash(doc.element(block, 12), 1, "file" + std::to_string(i));
    }
    for (int i = 0; i < 11; ++i) {
        doc.text(doc.element(doc.root(), 34), 80, "wp0100");
    }
    PawnScriptWriter nested;
    nested.hash(nested.element(nested.root(), 12), 1, "nested_pack");
    auto pack = packOf({{"em0100", doc.build()}, {"wp0100", nested.build()}});
    CPawnScript script(nullptr);
    script.Load(pack->head, "em0100");
    EXPECT_EQ(script.SubHubCount(), 100u);
    EXPECT_EQ(script.NestedScriptCount(), 10u);
    EXPECT_EQ(script.RefusedElements(), 2u);
    EXPECT_TRUE(script.HasResource(CHashWrap("file99")));
    EXPECT_FALSE(script.HasResource(CHashWrap("file100"))); // the refused block read nothing
    EXPECT_EQ(script.GetNestedScript(9)->GetName(), CHashWrap("wp0100"));
    EXPECT_EQ(script.GetNestedScript(9)->ResourceList(), std::vector<CHashWrap>{"nested_pack"});
}

TEST_F(PawnBuild, ALocalPawnNamingAScriptBeingReadIsRefused) {
    const auto naming = [](const std::vector<std::string>& others) {
        PawnScriptWriter doc;
        for (const std::string& other : others) {
            doc.text(doc.element(doc.root(), 34), 80, other);
        }
        return doc.build();
    };
    // Itself; then a and b naming each other.
    auto self = packOf({{"self", naming({"self"})}});
    CPawnScript selfScript(nullptr);
    EXPECT_NE(TestSupport::errorLinesOf([&] { selfScript.Load(self->head, "self"); }).find("being read"),
              std::string::npos);
    EXPECT_EQ(selfScript.NestedScriptCount(), 0u);
    EXPECT_EQ(selfScript.RefusedElements(), 1u);
    TPawn* pawn = BuildPawnFromScript(&selfScript, CreatePawnTask(&stage, nullptr));
    EXPECT_EQ(pawn->firstChild(), nullptr) << "the refused element builds nothing";

    auto mutual = packOf({{"a", naming({"b"})}, {"b", naming({"a", "c"})}, {"c", naming({})}});
    CPawnScript a(nullptr);
    a.Load(mutual->head, "a");
    ASSERT_EQ(a.NestedScriptCount(), 1u);
    const CPawnScript* b = a.GetNestedScript(0);
    EXPECT_EQ(b->RefusedElements(), 1u);
    EXPECT_EQ(b->NestedScriptCount(), 1u) << "the load goes on after the refusal";
    EXPECT_EQ(b->GetNestedScript(0)->GetName(), CHashWrap("c"));

    // A chain of distinct scripts ends at ten.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chain;
    for (int i = 0; i < 12; ++i) {
        chain.emplace_back("s" + std::to_string(i), naming({"s" + std::to_string(i + 1)}));
    }
    auto links = packOf(chain);
    CPawnScript first(nullptr);
    first.Load(links->head, "s0");
    const CPawnScript* last = &first;
    int depth = 1;
    while (last->NestedScriptCount() != 0) {
        last = last->GetNestedScript(0);
        ++depth;
    }
    EXPECT_EQ(depth, 10);
    EXPECT_EQ(last->RefusedElements(), 1u);
}

TEST_F(PawnBuild, ADeferredBlockThatSendsItsOwnTriggerIsBuiltOnce) {
    PawnScriptWriter doc;
    const auto block = doc.element(doc.root(), 29);
    doc.hash(block, 76, "Open");
    doc.hash(doc.element(block, 56), 90, "Open");
    CPawnScript script(nullptr);
    read(script, doc.build());
    registerMarkPart(script.GetSubHub(0), "door", 4);
    TPawn* pawn = BuildPawnFromScript(&script, CreatePawnTask(&stage, nullptr));
    const std::string report = TestSupport::errorLinesOf([&] { pawn->Send(CHashWrap("Open"), nullptr); });
    EXPECT_EQ(partNames(pawn), std::vector<std::string>{"door:4"});
    EXPECT_NE(report.find("asked for itself"), std::string::npos) << report;
    // The next trigger from outside builds it again.
    pawn->Send(CHashWrap("Open"), nullptr);
    EXPECT_EQ(partNames(pawn), (std::vector<std::string>{"door:4", "door:4"}));
}

TEST_F(PawnBuild, AReaderErrorLeavesTheStacksWhole) {
    PawnScriptWriter doc;
    const auto block = doc.element(doc.root(), 29);
    const auto change = doc.element(doc.element(block, 21), 49);
    doc.hash(change, 87, "add").hash(change, 69, "Water");
    CPawnScript script(nullptr);
    EXPECT_EQ(thrownText([&] { read(script, doc.build()); }), "invalid unordered_map<K, T> key");
    EXPECT_EQ(script.HubDepth(), 1u);
    EXPECT_EQ(script.ParameterDepth(), 1u);
    EXPECT_EQ(script.TopHub(), &script);
    EXPECT_EQ(script.TopParameter(), &CPawnScript::RootParameter());

    // Nesting too deep for the walk is refused as a corrupt document, the stacks again whole.
    PawnScriptWriter deep;
    auto at = deep.root();
    for (std::size_t i = 0; i < CPawnScript::kMaxNesting + 8; ++i) {
        at = deep.element(at, 21);
    }
    CPawnScript deepScript(nullptr);
    EXPECT_THROW(read(deepScript, deep.build()), Xellib::Resource::CorruptImage);
    EXPECT_EQ(deepScript.ParameterDepth(), 1u);
}

TEST_F(PawnBuild, DamagedDocumentsEndTheListOrAreRefused) {
    PawnScriptWriter doc;
    const auto first = doc.element(doc.root(), 12);
    doc.hash(first, 1, "first");
    const auto second = doc.element(doc.root(), 12);
    doc.hash(second, 1, "second");
    doc.hash(doc.element(doc.root(), 12), 1, "third");
    std::vector<std::uint8_t> image = doc.build();
    // The second element's link points back at the first: the list ends there.
    const std::uint32_t back = doc.offsetOf(first);
    std::memcpy(image.data() + doc.offsetOf(second), &back, 4);
    CPawnScript script(nullptr);
    read(script, image);
    EXPECT_EQ(script.ResourceList(), (std::vector<CHashWrap>{"first", "second"}));

    auto damaged = [&](std::uint32_t at, std::uint32_t value) {
        std::vector<std::uint8_t> bytes = doc.build();
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    PawnScriptWriter named;
    const auto part = named.element(named.root(), 5);
    named.text(part, 0, "own");
    named.build();
    const std::uint32_t textValue = named.offsetOf(part) + 16;
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"child outside", damaged(doc.offsetOf(first) + 4, 0x00FFFF00u)},
        {"sibling outside", damaged(doc.offsetOf(first), 0x00FFFF00u)},
        {"attribute count past the end", damaged(doc.offsetOf(first) + 4, 0x7F000000u)},
    };
    for (const auto& c : cases) {
        CPawnScript damagedScript(nullptr);
        EXPECT_THROW(read(damagedScript, c.bytes), Xellib::Resource::CorruptImage) << c.what;
    }
    std::vector<std::uint8_t> badText = named.build();
    const std::uint32_t outside = 0x7FFFFFF0u;
    std::memcpy(badText.data() + textValue, &outside, 4);
    CPawnScript textScript(nullptr);
    EXPECT_THROW(read(textScript, badText), Xellib::Resource::CorruptImage);
}

TEST_F(PawnBuild, HashAttributesGoThroughTheAliasMap) {
    PawnScriptWriter doc;
    const auto alias = doc.element(doc.root(), 48);
    doc.hash(alias, 109, "BodyA").hash(alias, 110, "BodyB");
    const auto zero = doc.element(doc.root(), 48);
    doc.integer(zero, 109, 0).hash(zero, 110, "Zero");
    doc.hash(doc.element(doc.root(), 12), 1, "BodyA");
    doc.hash(doc.element(doc.root(), 12), 1, "BodyA");
    doc.element(doc.root(), 12); // no file key: nothing listed
    doc.hash(doc.element(doc.root(), 12), 1, "Other");
    doc.hash(doc.element(doc.element(doc.root(), 50), 45), 82, "BodyA");
    CPawnScript script(nullptr);
    read(script, doc.build());
    EXPECT_EQ(script.ResourceList(), (std::vector<CHashWrap>{CHashWrap("BodyB"), CHashWrap("Other")}));
    EXPECT_EQ(script.currentCache.models[0].modelName, CHashWrap("BodyB"));
}

TEST_F(PawnBuild, IfSelectedReadsItsChildrenOnlyForASelectedSlot) {
    PawnScriptWriter doc;
    const char* slots[] = {"Costume0000", "Costume0001", "SubWeaponA"};
    for (const char* slot : slots) {
        const auto condition = doc.element(doc.root(), 44);
        doc.hash(condition, 97, slot);
        doc.hash(doc.element(condition, 12), 1, std::string("file_") + slot);
    }
    doc.hash(doc.element(doc.element(doc.root(), 44), 12), 1, "file_unconditioned");
    CPawnScript script(nullptr);
    script.SelectEquipResources(0, -1, -1);
    read(script, doc.build());
    EXPECT_EQ(script.ResourceList(), std::vector<CHashWrap>{CHashWrap("file_Costume0000")});

    // "MainWeaponA" is chosen from the start, and no longer once another main weapon is.
    PawnScriptWriter weapon;
    const auto condition = weapon.element(weapon.root(), 44);
    weapon.hash(condition, 97, "MainWeaponA");
    weapon.hash(weapon.element(condition, 12), 1, "file_weapon");
    CPawnScript byDefault(nullptr);
    read(byDefault, weapon.build());
    EXPECT_EQ(byDefault.ResourceList(), std::vector<CHashWrap>{CHashWrap("file_weapon")});
    CPawnScript otherWeapon(nullptr);
    otherWeapon.SelectEquipResources(-1, 1, -1);
    read(otherWeapon, weapon.build());
    EXPECT_TRUE(otherWeapon.ResourceList().empty());
}

TEST_F(PawnBuild, ResourcesAreRequestedByTheFileListAndReleasedOnceLoaded) {
    TestSupport::TempDir dir{true};
    TestSupport::BinaryXmlWriter list;
    const auto entry = list.element(list.root(), 0);
    list.hashOf(entry, 0, "em0100_pack").string(entry, 1, "Pawn/em0100.cat").hashOf(entry, 2, "cat");
    list.value(entry, 3, 1);
    const auto image = list.build();
    CFileManager files;
    files.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
    CFileManager::SetGlobal(&files);
    CCacheResource cache;
    cache.Initialize(0x100000);

    PawnScriptWriter doc;
    doc.element(doc.root(), 0); // a field without its file keys lists nothing
    doc.hash(doc.element(doc.root(), 12), 1, "em0100_pack");
    CPawnScript script(&cache);
    read(script, doc.build());
    script.LoadResources();
    CFileCatalogEntry* requested = cache.Find(CHashWrap("em0100_pack"));
    ASSERT_NE(requested, nullptr);
    EXPECT_EQ(cache.GetEntryCount(), 1u);

    script.ReleaseResources(); // nothing has arrived (the file is absent): kept
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    requested->done = true;
    script.ReleaseResources();
    EXPECT_EQ(cache.GetEntryCount(), 0u);

    PawnScriptWriter unknown;
    unknown.hash(unknown.element(unknown.root(), 12), 1, "nowhere");
    CPawnScript other(&cache);
    read(other, unknown.build());
    EXPECT_EQ(thrownText([&] { other.LoadResources(); }), "invalid unordered_map<K, T> key");
    CFileManager::SetGlobal(nullptr);

    CPawnScript missing(nullptr);
    EXPECT_EQ(thrownText([&] { missing.Load("absent"); }), "Null pointer access. I am unavailable.");
}

// Records the events a built pawn receives, each as the text describe gives its argument.
struct EventLog {
    template <typename Describe> void watch(TPawn* pawn, const char* event, Describe describe) {
        pawn->Bind(CHashWrap(event), [this, event, describe](void* data) {
            seen.push_back(std::string(event) + ":" + describe(data));
            return false;
        });
    }
    std::vector<std::string> seen;
};

TEST_F(PawnBuild, LevelElementsGiveTheTableAndAskForTheFirstLevelOncePerPawn) {
    PawnScriptWriter doc;
    doc.text(doc.element(doc.root(), 16), 0, "Level");
    for (float melee : {20.0f, 40.0f}) {
        doc.real(doc.element(doc.root(), 17), 22, melee); // entries after the level element still count
    }
    CPawnScript script(nullptr);
    read(script, doc.build());
    for (int build = 0; build < 2; ++build) {
        TPawn* pawn = CreatePawnTask(&stage, nullptr);
        EventLog log;
        log.watch(pawn, "SetLevel", [](void* data) {
            const auto* request = static_cast<const SetLevelRequest*>(data);
            return std::to_string(request->level + request->health + request->melee + request->defense);
        });
        BuildPawnFromScript(&script, pawn);
        EXPECT_EQ(log.seen, std::vector<std::string>{"SetLevel:0"});
        auto* level = dynamic_cast<TLevel*>(pawn->firstChild());
        ASSERT_NE(level, nullptr);
        EXPECT_STREQ(level->GetPartName().GetString(), "Level");
        EXPECT_EQ(level->GetMeleeEntry(), script.LevelGroups());
        EXPECT_FLOAT_EQ(level->GetMeleeEntry()->meleeScale, 0.2f);
        pawn->Send(NameHashConstants::StartPawn, pawn); // the follow-up ran once and is gone
        EXPECT_EQ(log.seen.size(), 1u);
        SetLevelRequest second{1, 1, 1, 1};
        pawn->Send(NameHashConstants::SetLevel, &second);
        EXPECT_FLOAT_EQ(level->GetMeleeEntry()->meleeScale, 0.4f);
    }
}

TEST_F(PawnBuild, WeaponOrderAndTaskElementsActOnEveryPawnBuilt) {
    PawnScriptWriter doc;
    const auto weapon = doc.element(doc.root(), 27);
    doc.hash(weapon, 70, "Sword").boolean(weapon, 72, true);
    const auto order = doc.element(doc.root(), 62);
    doc.text(order, 133, "Jump");
    doc.text(doc.element(doc.root(), 26), 0, "Weapons");
    doc.element(doc.root(), 60);
    doc.element(doc.root(), 61);
    doc.text(doc.element(doc.root(), 6), 2, "se_step");
    CPawnScript script(nullptr);
    read(script, doc.build());
    for (int build = 0; build < 2; ++build) {
        TPawn* pawn = CreatePawnTask(&stage, nullptr);
        EventLog log;
        log.watch(pawn, "AddWeapon", [](void* data) {
            const auto* setting = static_cast<const CWeaponSetting*>(data);
            return std::string(setting->name == CHashWrap("Sword") ? "Sword" : "?") +
                   (setting->isMain != 0 ? ",main" : "");
        });
        log.watch(pawn, "OrderImmediateAction", [](void* data) {
            const auto* ordered = static_cast<const CActionOrder*>(data);
            return std::string(ordered->slots[0].action.GetString()) + "," +
                   std::to_string(ordered->priority) + (ordered->selectNow ? ",now" : "");
        });
        BuildPawnFromScript(&script, pawn);
        EXPECT_EQ(log.seen,
                  (std::vector<std::string>{"AddWeapon:Sword,main", "OrderImmediateAction:Jump,33,now"}));
        Xellib::Task* part = pawn->firstChild();
        auto* weapons = dynamic_cast<TWeaponGroupe*>(part);
        ASSERT_NE(weapons, nullptr);
        EXPECT_STREQ(weapons->GetPartName().GetString(), "Weapons");
        auto* floating = dynamic_cast<TPawnFloating*>(part->nextSibling());
        ASSERT_NE(floating, nullptr);
        EXPECT_EQ(floating->GetPawn(), pawn);
        auto* follower = dynamic_cast<TPawnFollowPlayer*>(part->nextSibling()->nextSibling());
        ASSERT_NE(follower, nullptr);
        EXPECT_EQ(follower->GetPawn(), pawn);
        auto* sound = dynamic_cast<TSound*>(follower->nextSibling());
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->GetSetting().cue, "se_step");
    }
}

// A game folder with one data pack ("em_data": an action, a combo package and two textures), one pack
// without action data ("em_bare") and the file list naming them and an absent one.
class PawnBuildWithFiles : public PawnBuild {
protected:
    void SetUp() override {
        PawnBuild::SetUp();
        TestSupport::DataPackWriter data;
        data.add("em_act", "qactpkg", {1, 2, 3, 4});
        data.add("em_cmb", "qcmbpkg", {5, 6, 7, 8});
        data.add("tex_red", "qmt2", TestSupport::dataTextureImage(1));
        data.add("tex_blue", "qmt2", TestSupport::dataTextureImage(2));
        TestSupport::writeBytes("GameData/Pawn/em_data.cat", data.build());
        TestSupport::DataPackWriter bare;
        bare.add("tex_red", "qmt2", TestSupport::dataTextureImage(1));
        TestSupport::writeBytes("GameData/Pawn/em_bare.cat", bare.build());
        TestSupport::BinaryXmlWriter list;
        for (const char* name : {"em_data", "em_bare", "em_absent"}) {
            const auto entry = list.element(list.root(), 0);
            list.hashOf(entry, 0, name)
                .string(entry, 1, std::string("Pawn/") + name + ".cat")
                .hashOf(entry, 2, "cat")
                .value(entry, 3, 1);
        }
        const auto image = list.build();
        files.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
        CFileManager::SetGlobal(&files);
        cache.Initialize(0x200000);
    }
    void TearDown() override {
        CFileManager::SetGlobal(nullptr);
        PawnBuild::TearDown();
    }
    // Reads the document and loads what it lists.
    void load(CPawnScript& script, PawnScriptWriter& doc) {
        read(script, doc.build());
        script.LoadResources();
        ASSERT_TRUE(TestSupport::pollUntilLoaded(cache));
    }

    TestSupport::TempDir dir{true};
    CFileManager files;
    CCacheResource cache;
};

TEST_F(PawnBuildWithFiles, ActionDataGivesItsPackagesAndOrdersTheFirstAction) {
    PawnScriptWriter doc;
    const auto action = doc.element(doc.root(), 8);
    doc.hash(action, 1, "em_data").text(action, 85, "Idle").boolean(action, 131, false);
    doc.hash(doc.element(doc.root(), 8), 1, "em_data");  // no first action
    doc.hash(doc.element(doc.root(), 8), 1, "em_bare");  // no action package: reported, nothing sent
    doc.hash(doc.element(doc.root(), 8), 1, "em_other"); // not in the cache: reported, nothing sent
    CPawnScript script(&cache);
    // The last pack is not requested, so the cache lacks it when the pawn is built.
    read(script, doc.build());
    cache.Request(CHashWrap("em_data"), CHashWrap("cat"), "Pawn/em_data.cat", true);
    cache.Request(CHashWrap("em_bare"), CHashWrap("cat"), "Pawn/em_bare.cat", true);
    ASSERT_TRUE(TestSupport::pollUntilLoaded(cache));
    const DataPack::Head& pack = cache.Find(CHashWrap("em_data"))->GetDataPack();

    TPawn* pawn = CreatePawnTask(&stage, nullptr);
    EventLog log;
    log.watch(pawn, "NewAction", [&](void* data) {
        const auto* setting = static_cast<const CActionManagerSetting*>(data);
        const bool packages = setting->actionPackage == pack.GetActionPackages().at("em_act").address &&
                              setting->comboPackage == pack.GetComboPackages().at("em_cmb").address &&
                              setting->adjustPackage == nullptr;
        return std::string(packages ? "packages" : "?") + "," + std::to_string(setting->mainWeaponCanReload) +
               std::to_string(setting->subWeaponCanReload);
    });
    log.watch(pawn, "OrderImmediateAction", [](void* data) {
        const auto* order = static_cast<const CActionOrder*>(data);
        return std::string(order->slots[0].action.GetString()) + "," + std::to_string(order->priority) + "/" +
               std::to_string(order->runningPriority) + (order->noEnd ? ",noEnd" : "") +
               (order->slots[1].action.IsNone() ? "" : ",?");
    });
    BuildPawnFromScript(&script, pawn);
    EXPECT_EQ(log.seen,
              (std::vector<std::string>{"NewAction:packages,01", "OrderImmediateAction:Idle,33/33,noEnd",
                                        "NewAction:packages,11"}));
}

TEST_F(PawnBuildWithFiles, TextureSwapsPickTheTextureOfThePawnsIndex) {
    PawnScriptWriter doc;
    auto swap = [&](bool keep, std::vector<const char*> names) {
        const auto element = doc.element(doc.root(), 41);
        doc.text(element, 3, "body")
            .hash(element, 1, "em_data")
            .hash(element, 92, "Diffuse")
            .boolean(element, 93, keep);
        for (const char* name : names) {
            doc.hash(doc.element(element, 42), 82, name);
        }
    };
    swap(true, {"tex_red", "tex_blue"});
    swap(false, {"tex_red", "tex_blue"});
    swap(false, {}); // nothing to choose from: nothing sent, no index drawn
    CPawnScript script(&cache);
    doc.hash(doc.element(doc.root(), 12), 1, "em_data");
    load(script, doc);
    const CFileCatalogEntry* entry = cache.Find(CHashWrap("em_data"));

    TPawn* pawn = CreatePawnTask(&stage, nullptr);
    pawn->textureIndex = 5; // past the table: the last entry
    EventLog log;
    log.watch(pawn, "UpdateTextureIndex",
              [](void* data) { return std::to_string(*static_cast<std::int32_t*>(data)); });
    log.watch(pawn, "SwapModelTexture", [&](void* data) {
        const auto* setting = static_cast<const CModelSetting*>(data);
        const void* textures = setting->textures;
        const char* texture = textures == entry->GetPackItem("tex_red")    ? "red"
                              : textures == entry->GetPackItem("tex_blue") ? "blue"
                                                                           : "?";
        return std::string(setting->targetName.GetString()) + "," + texture +
               (setting->modelId == CHashWrap("Diffuse").GetHash() ? ",Diffuse" : ",?");
    });
    BuildPawnFromScript(&script, pawn);
    ASSERT_EQ(log.seen.size(), 3u);
    EXPECT_EQ(log.seen[0], "SwapModelTexture:body,blue,Diffuse");
    EXPECT_EQ(log.seen[1], "UpdateTextureIndex:2");
    const std::string drawn = pawn->textureIndex == 0 ? "red" : "blue";
    EXPECT_EQ(log.seen[2], "SwapModelTexture:body," + drawn + ",Diffuse");
}

TEST_F(PawnBuildWithFiles, ATextureSwapWithoutItsTextureSendsNothing) {
    PawnScriptWriter doc;
    auto swap = [&](const char* pack, std::vector<const char*> names) {
        const auto element = doc.element(doc.root(), 41);
        doc.text(element, 3, "body").hash(element, 1, pack).boolean(element, 93, true);
        for (const char* name : names) {
            doc.hash(doc.element(element, 42), 82, name);
        }
    };
    swap("em_data", {"tex_gold"});                       // the pack lacks the texture
    swap("em_data", {"tex_red", "tex_blue", "tex_red"}); // index 0 has no name left
    swap("em_other", {"tex_red"});                       // the cache lacks the pack
    CPawnScript script(&cache);
    doc.hash(doc.element(doc.root(), 12), 1, "em_data");
    load(script, doc);
    TPawn* pawn = CreatePawnTask(&stage, nullptr);
    pawn->textureIndex = 0;
    EventLog log;
    log.watch(pawn, "SwapModelTexture", [](void*) { return std::string(); });
    BuildPawnFromScript(&script, pawn);
    EXPECT_TRUE(log.seen.empty());
}

TEST_F(PawnBuild, DamageVolumesAreAttachedThenBoundAndPlaced) {
    PawnScriptWriter doc;
    const auto volume = doc.element(doc.root(), 54);
    doc.text(volume, 0, "hurt");
    doc.real(doc.element(volume, 13), 55, 1.5f);
    doc.text(doc.element(volume, 35), 3, "body");
    CPawnScript script(nullptr);
    read(script, doc.build());
    TPawn* pawn = CreatePawnTask(&stage, nullptr);
    std::vector<std::string> seen;
    auto attached = [pawn] {
        for (Xellib::Task* t = pawn->firstChild(); t != nullptr; t = t->nextSibling()) {
            if (static_cast<TPawnChild*>(t)->GetPartName() == CHashWrap("hurt")) {
                return true;
            }
        }
        return false;
    };
    pawn->Bind(NameHashConstants::BindChild, [&](void*) {
        seen.push_back(std::string("BindChild") + (attached() ? "" : ":before the part"));
        return false;
    });
    pawn->Bind(NameHashConstants::SetTrans, [&](void* data) {
        const auto* block = static_cast<const PawnTransformBlock*>(data);
        seen.push_back(std::string("SetTrans:") + block->name->GetString() + ":" +
                       std::to_string(static_cast<const Xellib::Vector4*>(block->value)->y));
        return false;
    });
    BuildPawnFromScript(&script, pawn);
    EXPECT_EQ(seen, (std::vector<std::string>{"BindChild", "SetTrans:hurt:1.500000"}));
}

// Builds with the engine's component manager in place, for parts that own components.
class PawnBuildParts : public EngineTest::EngineFixture {
protected:
    void TearDown() override {
        stage.destroyChildren();
        stage.setState(Xellib::Task::Finished);
        EngineFixture::TearDown();
    }
    TestSupport::RecordingTask stage;
};

TEST_F(PawnBuildParts, ChildrenFirstElementsAttachTheirPartAfterTheirChildrensHandlersRan) {
    struct Case {
        std::int32_t tag;
        int partsBeforeChild;
    };
    const Case cases[] = {{1, 0},  {4, 0},  {5, 0},  {6, 0},  {7, 0},  {32, 0}, {34, 0}, {43, 0},
                          {46, 0}, {50, 0}, {52, 0}, {54, 0}, {63, 0}, {64, 0}, {65, 0}, {0, 1},
                          {9, 1},  {10, 1}, {11, 1}, {16, 1}, {18, 1}, {19, 1}, {20, 1}, {21, 1},
                          {26, 1}, {31, 1}, {55, 1}, {60, 1}, {61, 1}};
    PawnScriptWriter nested;
    const auto nestedBytes = nested.build();
    CStartSettingsReader settings; // the health part asks which gauge is the HP gauge
    settings.ObtainGroup(CHashWrap("Root")).texts[CHashWrap("HPName")] = "HP";
    CStartSettingsReader::SetGlobal(&settings);
    for (const Case& c : cases) {
        PawnScriptWriter doc;
        const auto parent = doc.element(doc.root(), c.tag);
        doc.text(parent, 80, "wp0100"); // the local pawn's script
        doc.text(doc.element(parent, 30), 0, "child");
        auto pack = packOf({{"em0100", doc.build()}, {"wp0100", nestedBytes}});
        CPawnScript script(nullptr);
        script.Load(pack->head, "em0100");
        TPawn* pawn = CreatePawnTask(&stage, nullptr);
        int parts = -1;
        pawn->Bind(NameHashConstants::Finish, [&](void*) {
            parts = 0;
            for (Xellib::Task* t = pawn->firstChild(); t != nullptr; t = t->nextSibling()) {
                ++parts;
            }
            return false;
        });
        BuildPawnFromScript(&script, pawn);
        EXPECT_EQ(parts, c.partsBeforeChild) << c.tag;
        // A decal without its texture builds nothing.
        EXPECT_EQ(pawn->firstChild() != nullptr, c.tag != 46) << c.tag;
        if (c.tag == 7) {
            EXPECT_NE(dynamic_cast<TFocusPoint*>(pawn->firstChild()), nullptr);
        }
        if (c.tag == 0) {
            EXPECT_NE(dynamic_cast<TField*>(pawn->firstChild()), nullptr);
        }
        if (c.tag == 9) {
            EXPECT_NE(dynamic_cast<THealth*>(pawn->firstChild()), nullptr);
        }
        if (c.tag == 18) {
            EXPECT_NE(dynamic_cast<TEcstasy*>(pawn->firstChild()), nullptr);
        }
        if (c.tag == 19) {
            EXPECT_NE(dynamic_cast<TStun*>(pawn->firstChild()), nullptr);
        }
    }
    CStartSettingsReader::SetGlobal(nullptr);
}

} // namespace

// The override the damage volumes read is what the script's text event sends.
TEST_F(PawnBuildParts, ATextEventChangesTheDamageVolumesHitEffect) {
    PawnScriptWriter doc;
    doc.text(doc.element(doc.root(), 54), 0, "hurt");
    const auto text = doc.element(doc.root(), 58);
    doc.hash(text, 90, "ChangeHitEffect").text(text, 125, "Burst");
    auto pack = packOf({{"em0100", doc.build()}});
    CPawnScript script(nullptr);
    script.Load(pack->head, "em0100");
    TPawn* pawn = BuildPawnFromScript(&script, CreatePawnTask(&stage, nullptr));
    auto* part = dynamic_cast<TDamageVolume*>(pawn->firstChild());
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(part->GetVolume()->hitEffectOverride.GetString(), "Burst");
    EXPECT_EQ(part->GetVolume()->hitEffectOverride, CHashWrap("Burst"));
}
