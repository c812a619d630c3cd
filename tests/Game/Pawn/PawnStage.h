/*
 * Builds a small game in memory and records what pawns send while they are built and placed. SetUp
 * fills the variables, the settings and the script pack, publishes the context and settings
 * through their globals, and creates the manager last. Each drop script's "Build" handler receives
 * a pawn and hooks that pawn's "SetScale" and "SetTrans" events, so the lists fill without a test
 * touching the pawn. Tests advance with frames and then read the lists, the child count and the
 * "ResultExp" slot.
 */
#pragma once
// A stage for pawn tests: the game context with "ResultExp", the start settings ("DropRate" 0, 10, 20,
// 30, 40 by difficulty), the ten drop scripts loaded (empty), a pawn manager under a stage task, and
// the engine's audio with the pickup cues. The drop scripts record the scale and place of every drop.

#include "Common/StartSettingsReader.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/EquipSlots.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Pawn/PawnScript.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/support/EngineAudioEnvironment.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace TestSupport {

class PawnStage : public ::testing::Test {
protected:
    void SetUp() override {
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        ScriptVariablePackWriter variables;
        variables.region("play_var").i32("ResultExp", 0);
        for (int item = 0; item < 7; ++item) {
            char name[24];
            std::snprintf(name, sizeof(name), "ItemNum%02d", item);
            variables.region("sys_var").i32(name, 0);
            std::snprintf(name, sizeof(name), "ItemNumMax%02d", item);
            variables.region("sys_var").i32(name, 99);
        }
        ASSERT_TRUE(variables.bind(game, catalog));
        CGameCom::SetGlobal(&game);
        setRates({0.0f, 10.0f, 20.0f, 30.0f, 40.0f});
        CStartSettingsReader::SetGlobal(&settings);

        DataPackWriter writer;
        for (const char* name : ItemPawnScriptNames) {
            PawnScriptWriter script;
            writer.add(PawnScriptWriter::documentName(name), "bin", script.build());
        }
        // The image is a member rather than a local, so the bytes handed to load stay valid after
        // SetUp returns.
        _packImage = writer.build();
        _pack.load(_packImage.data(), static_cast<std::uint32_t>(_packImage.size()));
        PreloadItemScripts(_pack, nullptr);
        // Binding must follow the preload, because the script looked up for each slot is
        // dereferenced without a check.
        for (std::size_t slot = 0; slot < kItemPawnScriptCount; ++slot) {
            GetItemPawnScript(slot)->Bind(CHashWrap("Build"), [this](void* data) {
                auto* pawn = static_cast<TPawn*>(data);
                // Returning false keeps a handler bound, so a pawn that is scaled or placed
                // repeatedly is logged each time.
                pawn->Bind(CHashWrap("SetScale"), [this](void* block) {
                    // Only x is kept, which describes a uniform scale fully; a scale of (1, 2, 3)
                    // would be logged as 1.
                    scales.push_back(vectorOf(block).x);
                    return false;
                });
                pawn->Bind(CHashWrap("SetTrans"), [this](void* block) {
                    places.push_back(vectorOf(block));
                    return false;
                });
                return false;
            });
        }
        manager = TPawnManager::Create(&stage, &game);
    }
    void TearDown() override {
        // Tasks go first, while the scripts, settings and context they were created with still
        // exist.
        stage.destroyChildren();
        ReleaseItemPawnScripts();
        CStartSettingsReader::SetGlobal(nullptr);
        CGameCom::SetGlobal(nullptr);
    }

    // "DropRate" as the start settings document gives it.
    void setRates(const std::array<float, 5>& rates) {
        BinaryXmlWriter doc;
        const auto group = doc.element(doc.root(), 1);
        doc.hashOf(group, 4, "DropRate");
        const char* keys[] = {"Easy", "Normal", "Hard", "Violent", "Berserk"};
        for (std::size_t i = 0; i < rates.size(); ++i) {
            const auto entry = doc.element(group, 0);
            doc.hashOf(entry, 4, keys[i]);
            // The float is stored by its bits, not converted to an integer: 10.0f goes in as
            // 0x41200000.
            doc.value(entry, 1, std::bit_cast<std::uint32_t>(rates[i]));
        }
        const std::vector<std::uint8_t> bytes = doc.build();
        settings.Walk(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }

    // Fits only events whose value points to a Vector4. The reference leads into the sender's
    // data, so handlers copy what they want to keep.
    static const Xellib::Vector4& vectorOf(void* block) {
        return *static_cast<const Xellib::Vector4*>(static_cast<const PawnTransformBlock*>(block)->value);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            stage.updateTree();
            stage.reapTree();
        }
    }
    // Counts direct children only, and a finished child counts until a reap unlinks it.
    std::size_t childCount() const {
        std::size_t count = 0;
        for (const Xellib::Task* t = manager->firstChild(); t != nullptr; t = t->nextSibling()) {
            ++count;
        }
        return count;
    }
    // Returns the live slot inside the context, so writing through it changes the game's value.
    // The name must be declared first, as SetUp does.
    std::int32_t& expSlot() {
        return *static_cast<std::int32_t*>(game.GetVariables().At(CHashWrap("ResultExp")));
    }
    std::int32_t exp() { return expSlot(); }
    void setExp(std::int32_t value) { expSlot() = value; }

    TempDir dir{true};
    EngineAudioEnvironment audio{
        {{"item_get", 100}, {"item_yellow_orb_get", 100}, {"item_red_orb_get", 100}}};
    CFileCatalog catalog;
    CGameCom game;
    CStartSettingsReader settings;
    RecordingTask stage;
    TPawnManager* manager = nullptr;
    // What the dropped pawns were scaled by and placed at.
    std::vector<float> scales;
    std::vector<Xellib::Vector4> places;

private:
    std::vector<std::uint8_t> _packImage;
    DataPack::Head _pack;
};

} // namespace TestSupport
