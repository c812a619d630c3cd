#pragma once

#include "Game/Enemy/AIComponent.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Enemy/StageDataPackMap.h"
#include "Game/Pawn/FocusPoint.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Placement/EventPack/EventPack.h"
#include "SampleGame/Writers/AIDataWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/BasicString.h"
#include "tests/Game/Placement/PlacementStage.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"
#include "tests/support/Patience.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>

namespace AITest {

using TestSupport::AIDataWriter;
using Xellib::Vector4;

// The player's position as the play task hands it to the enemy manager.
inline constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};

// The pawn manager as the pawns' owner hub, whether or not the manager is a hub itself.
struct Owner : TPawnManager,
               std::conditional_t<std::is_base_of_v<IEvent, TPawnManager>, std::monostate, CEvent> {
    Owner() : TPawnManager(0) {}
    IEvent* hub() { return dynamic_cast<IEvent*>(static_cast<TPawnManager*>(this)); }
};

// Where a test pawn stands and faces (the yaw is y); its transform events read and write it.
struct Body {
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 rotation{0.0f, 0.0f, 0.0f, 0.0f};
};

inline void bindBody(TPawn& pawn, Body& body) {
    const auto value = [](void* data) {
        return static_cast<Vector4*>(static_cast<PawnTransformBlock*>(data)->value);
    };
    pawn.Bind("GetTrans", [&body, value](void* data) {
        *value(data) = body.position;
        return false;
    });
    pawn.Bind("SetTrans", [&body, value](void* data) {
        body.position = *value(data);
        return false;
    });
    pawn.Bind("GetRotate", [&body, value](void* data) {
        *value(data) = body.rotation;
        return false;
    });
    pawn.Bind("SetRotate", [&body, value](void* data) {
        body.rotation = *value(data);
        return false;
    });
}

// One AI on a pawn of a stage with an owner hub, an AI data pack map and a recorder of the pawn's
// events.
class AIStage : public EngineTest::EventDataBaseFixture {
protected:
    void SetUp() override {
        EventDataBaseFixture::SetUp();
        catalog.Initialize(0x100000);
        SetStageDataPackMap(&packs);
        CEnemyManager::SetCurrent(&enemies);
        pawn = addPawn({0.0f, 0.0f, 0.0f, 1.0f});
    }
    void TearDown() override {
        delete ai;
        ai = nullptr;
        stage.destroyChildren();
        stage.setState(Xellib::Task::Finished);
        SetStageDataPackMap(nullptr);
        packs.clear();
        CEventPack::SetGlobal(nullptr);
        CEnemyManager::SetCurrent(nullptr);
        EventDataBaseFixture::TearDown();
    }

    // A pawn registered on the owner hub, standing at position.
    TPawn* addPawn(const Vector4& position) {
        TPawn* added = CreatePawnTask(&stage, nullptr);
        added->SetOwner(&owner);
        BindRunSelecterHandler(added->ManagerEvent(), owner.hub(), added);
        Body& body = bodies[added];
        body.position = position;
        bindBody(*added, body);
        added->ApplyRequests();
        return added;
    }
    // The pawn answers "GetFocusPointResult" at its position with the group masks given.
    void aimable(TPawn* which, std::uint32_t attackMask, std::uint32_t groupMask) {
        which->Bind("GetFocusPointResult", [this, which, attackMask, groupMask](void* data) {
            if (which->HasTag("Dead")) {
                return false;
            }
            auto* result = static_cast<FocusPointResult*>(data);
            result->position = bodies[which].position;
            result->attackGroupeMask = attackMask;
            result->groupeMask = groupMask;
            result->valid = 1;
            return false;
        });
        which->ApplyRequests();
    }
    Body& bodyOf(TPawn* which) { return bodies[which]; }
    // The pawn joins the stage's enemy manager as a placed enemy does; its census counts it.
    TPawn* registerEnemy(TPawn* which) {
        enemies.AddEnemy(0, 0, 0, which);
        return which;
    }

    // The stage's placement events, published as the stage scene publishes them: general points of
    // area 0 of list 3, identified by their place in the area; the places between hold points far
    // below.
    void publishEventPoints(const std::map<std::int32_t, Vector4>& points) {
        std::vector<TestSupport::PlacementEntryWriter> entries;
        for (std::int32_t id = 0; !points.empty() && id <= points.rbegin()->first; ++id) {
            const auto found = points.find(id);
            const Vector4 at = found != points.end() ? found->second : Vector4{0.0f, -100.0f, 0.0f, 1.0f};
            entries.push_back(
                TestSupport::PlacementEntryWriter().list(3).kind(0).eventType(1).position(at.x, at.y, at.z));
        }
        placement = std::make_unique<PlacementTest::PlacementStage>(
            std::vector<std::vector<std::uint8_t>>{TestSupport::placementBlock(entries)});
        events.Load(placement->lists, 0);
        CEventPack::SetGlobal(&events);
    }
    Body& body() { return bodies[pawn]; }

    CAIComponent* makeAi(TPawn* on = nullptr) {
        CAIComponent* made =
            XelEngine::createComponent<CAIComponent>(true, nullptr, on != nullptr ? on : pawn);
        if (on == nullptr) {
            ai = made;
        }
        return made;
    }

    // Writes the pack, loads it through the catalogue and publishes it under name.
    void loadPack(const std::string& name, const AIDataWriter& writer) {
        TestSupport::writeBytes("GameData/" + name + ".cat", writer.pack());
        CFileCatalogEntry* entry =
            catalog.Request(CHashWrap(name.c_str()), CHashWrap("cat"), (name + ".cat").c_str(), true);
        TestSupport::stepUntil([entry] { return entry->HasArrived() || entry->HasFailed(); }, [] {});
        ASSERT_TRUE(entry->dataPackHandle.isLoaded());
        packs[CHashWrap(name.c_str())] = entry->dataPackHandle;
    }
    void setScript(const char* name, CAIComponent* which = nullptr) {
        tsd::string text(name);
        (which != nullptr ? which->GetPawn() : pawn)->Send("SetAIScript", &text);
    }
    // Loads the behaviours as one pack and hands it to the AI.
    void script(const AIDataWriter& writer, const char* name = "em_ai") {
        loadPack(name, writer);
        setScript(name);
    }

    // Counts the sends of an event on the pawn from now on.
    int& record(const char* event) {
        int& counter = counts[event];
        pawn->Bind(CHashWrap(event), [&counter](void*) {
            ++counter;
            return false;
        });
        pawn->ApplyRequests();
        return counter;
    }
    void send(const char* event, void* data = nullptr) { pawn->Send(CHashWrap(event), data); }
    void frames(int count, float step = 1.0f) {
        for (int i = 0; i < count; ++i) {
            ai->update(step);
        }
    }

    static AIDataWriter::Behaviour behaviour(std::int32_t id, std::int32_t action) {
        AIDataWriter::Behaviour b;
        b.key = 100 + id;
        b.id = id;
        b.action = action;
        return b;
    }

    TestSupport::TempDir dir{true};
    CFileCatalog catalog;
    StageDataPackMap packs;
    TestSupport::RecordingTask stage;
    Owner owner;
    std::map<TPawn*, Body> bodies;
    CEnemyManager enemies{nullptr, nullptr};
    std::unique_ptr<PlacementTest::PlacementStage> placement;
    CEventPack events;
    std::map<std::string, int> counts;
    TPawn* pawn = nullptr;
    CAIComponent* ai = nullptr;
};

} // namespace AITest
