/*
 * Checks where a carried victim ends up when its holder lets go: on the surface that cuts the line
 * from holder to victim, or exactly where it was if nothing cuts it. The fixture builds a floor
 * from an in-memory pack, starts two characters on separate hubs and binds one to the other. Each
 * test then moves both, sends a release event on the victim's hub and reads the victim's world
 * position.
 */
#include "Game/Character/BindPawnSetting.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Character/CoolFinishBindComponent.h"
#include "Game/Pawn/FieldComponent.h"
#include "Game/Pawn/PawnScriptRecords.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "tests/Runtime/Private/Obj/CollisionFixture.h"
#include "tests/support/ModelGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace CollisionTest;

// A holder carrying a victim over a field whose one floor lies at height 0 over [-5, 5]².
class CoolFinishPutDownTest : public CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        gpuArena.resize(1u << 16);
        // The arena size is passed in bytes, so the element count of 65536 is multiplied by the
        // size of a Vector4.
        memory.setGpuArena(gpuArena.data(), static_cast<std::uint32_t>(gpuArena.size() * sizeof(Vector4)));
        TestSupport::PolyDataSpec spec;
        spec.names.push_back({"gsoil", 0});
        spec.addFace(0, floorCorners(0.0f, -5, 5, -5, 5));
        spec.entries[0].nameIndex = 0;
        TestSupport::DataPackWriter writer;
        writer.add("floor", "qch", TestSupport::writePolyData(spec));
        image = writer.build();
        pack = std::make_unique<DataPack::Head>();
        pack->load(image.data(), static_cast<std::uint32_t>(image.size()));
        field = XelEngine::createComponent<CFieldComponent>(false);
        field->requestStart(true);
        field->LoadFieldEntry(*pack);
        holder = make(holderHub, "Holder");
        victim = make(victimHub, "Victim");
        CBindPawnSetting request;
        // Only the three letters are copied, with no terminator; the rest of the array keeps its
        // initial content.
        std::copy_n("ido", 3, request.jointName.begin());
        request.holder = &holderHub;
        // The request goes to the victim's hub and names the holder's hub. Both characters have to
        // be started by now, and the record lives on the stack only for this call.
        victimHub.Send("BindPawn", &request);
    }
    void TearDown() override {
        // The carried character goes before its holder, and both go before the field and the base
        // fixture's teardown.
        delete victim;
        delete holder;
        delete field;
        CollisionFixture::TearDown();
    }
    CCharacterComponent* make(CEvent& hub, const char* name) {
        auto* made = XelEngine::createComponent<CCharacterComponent>(true, &hub, CStringHash(name),
                                                                     CCharacterSetting{});
        made->requestStart(true);
        // Applied at once, so that the character is ready for the events sent right after it is
        // made.
        hub.ApplyRequests();
        return made;
    }

    TestSupport::ModelGraphics gpu;
    std::vector<Vector4> gpuArena;
    // Declared before the pack, so these bytes outlive the pack that was loaded from them.
    std::vector<std::uint8_t> image;
    std::unique_ptr<DataPack::Head> pack;
    CFieldComponent* field = nullptr;
    CEvent holderHub;
    CEvent victimHub;
    CCharacterComponent* holder = nullptr;
    CCharacterComponent* victim = nullptr;
};

TEST_F(CoolFinishPutDownTest, AVictimReleasedBeyondASurfaceLandsWhereTheLineFromTheHolderMeetsIt) {
    ASSERT_NE(holder->coolFinishBind, nullptr);
    // The line runs straight down from y = 5 to y = -3 at x = 1, z = 1, and so meets the floor at
    // (1, 0, 1).
    holder->setLocalPosition(Vector4{1.0f, 5.0f, 1.0f, 1.0f});
    victim->setLocalPosition(Vector4{1.0f, -3.0f, 1.0f, 1.0f});
    victimHub.Send("EndCoolFinishDamage", nullptr);
    EXPECT_EQ(holder->coolFinishBind, nullptr);
    Vector4 at;
    victim->getWorldPosition(at);
    EXPECT_NEAR(at.x, 1.0f, 1e-4f);
    EXPECT_NEAR(at.y, 0.0f, 1e-4f);
    EXPECT_NEAR(at.z, 1.0f, 1e-4f);
}

TEST_F(CoolFinishPutDownTest, AVictimWithAClearLineStaysWhereItIs) {
    holder->setLocalPosition(Vector4{1.0f, 5.0f, 1.0f, 1.0f});
    // From (1, 5, 1) to (3, 2, 1) the line never goes below y = 2, so the floor at 0 does not
    // touch it. The release also comes from a different event than in the test above.
    victim->setLocalPosition(Vector4{3.0f, 2.0f, 1.0f, 1.0f});
    victimHub.Send("UnbindPawn", nullptr);
    Vector4 at;
    victim->getWorldPosition(at);
    EXPECT_FLOAT_EQ(at.x, 3.0f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
}

} // namespace
