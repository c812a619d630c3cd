#include "Game/Character/ActionComboComponent.h"

#include "Game/Character/ActionManagerComponent.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Character/ComboCondition.h"
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/PackageWriter.h"
#include "Xellib/Source/Resource/SelecterScript.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Runtime/Private/Obj/Component/Action/ActManagerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::CsvTextWriter;
using XelEngine::Component::Action::ComboEntry;

struct TriggerPad : XelEngine::Component::InputPadBase {
    std::uint32_t getTrigger() const override { return trigger; }
    std::uint32_t trigger = 0;
};

std::vector<std::string> tip(const char* id, const char* name, const char* input,
                             std::vector<std::string> next, const char* cool = "") {
    std::vector<std::string> row = {id, name, input, "0", "", name, "0", "", ""};
    next.resize(2);
    row.insert(row.end(), next.begin(), next.end());
    row.push_back(cool);
    return row;
}

// A package with the one combo variable "Cool" whose tips are added by fill to an entry table.
template <typename Fill> std::vector<std::uint8_t> comboPackageOf(Fill fill) {
    const std::string header =
        CsvTextWriter()
            .table({"version", "max_next_id", "max_variables", "default_repeat_cnt", "default_hold_time"})
            .row("h", {"1", "2", "1", "3", "1.0"})
            .build();
    const std::string variables =
        CsvTextWriter().table({"name", "type", "memo"}).row("v", {"Cool", "0", ""}).build();
    CsvTextWriter main;
    main.table({"_uniqueID", "name", "input_text", "push", "push_option", "access_text", "jump_tip",
                "jump_table_name", "jump_access_text", "v_next0", "v_next1", "v_variable0"});
    fill(main);
    return TestSupport::PackageWriter("CmbPkg3")
        .add("combo", header + "\r\n" + variables + "\r\n" + main.build())
        .build();
}

// Ground: Slash (R down) → Lead → Rest (needs the cool condition), and the ends Thrust (R left) and Kick.
// Air: Spin.
std::vector<std::uint8_t> comboPackage() {
    return comboPackageOf([](CsvTextWriter& main) {
        main.row("table", {"0", "GroundTable"})
            .row("tip", tip("1", "Slash", "Pad_R_Down", {"2"}))
            .row("tip", tip("2", "Lead", "Pad_R_Down", {"3"}))
            .row("tip", tip("3", "Rest", "Pad_R_Down", {}, "1"))
            .row("tip", tip("4", "Thrust", "Pad_R_Left", {}))
            .row("tip", tip("5", "Kick", "Pad_R_Up", {}))
            .row("table", {"0", "AirTable"})
            .row("tip", tip("6", "Spin", "Pad_R_Down", {}));
    });
}

// Ground: Slash (R down) and a Cancel entry on the given input.
std::vector<std::uint8_t> cancelPackage(const char* cancelInput) {
    return comboPackageOf([cancelInput](CsvTextWriter& main) {
        main.row("table", {"0", "GroundTable"})
            .row("tip", tip("1", "Slash", "Pad_R_Down", {}))
            .row("tip", tip("2", "Cancel", cancelInput, {}));
    });
}

// A selecter branching on "Location": "Ground" and "Air" name their combo tables, "AirJump" names none.
std::vector<std::uint8_t> selecterDocument() {
    return TestSupport::SelecterDocument(
        {{"Ground", "GroundTable"}, {"Air", "AirTable"}, {"AirJump", "NoSuchTable"}});
}

class ActionComboComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        XelEngine::setComponentManager(&manager);
        document = selecterDocument();
        script.Walk(document.data(), static_cast<std::uint32_t>(document.size()));
        SetActionSelecterScript(&script);
        combo = XelEngine::createComponent<CActionComboComponent>(false, &hub);
        const auto package = comboPackage();
        combo->loadComboData(package.data(), package.size());
        pad = XelEngine::createComponent<TriggerPad>(false);
        for (const char* name : {"InputAction", "StartCombo", "ChainCombo", "LeachLastCombo",
                                 "LeachCoolPerfectLastCombo", "EndCombo"}) {
            hub.Bind(name, [this, name](void*) {
                sent.push_back(name);
                return false;
            });
        }
    }
    void TearDown() override {
        delete combo;
        delete pad;
        manager.deleteQueued();
        SetActionSelecterScript(nullptr);
        XelEngine::setComponentManager(nullptr);
    }

    std::vector<std::string> candidates() const {
        std::vector<std::string> names;
        for (const ComboEntry* entry : combo->data().candidates) {
            names.push_back(entry->name);
        }
        return names;
    }
    std::vector<std::string> activeTables() const {
        std::vector<std::string> names;
        for (const auto* table : combo->data().selectedTables) {
            names.push_back(table->name);
        }
        return names;
    }
    ComboEntry* entry(const char* name, const char* table = "GroundTable") const {
        const std::string tableName = table;
        return combo->findEntry(name, &tableName);
    }
    std::vector<std::string> take() { return std::exchange(sent, {}); }

    XelEngine::ComponentManager manager;
    CEvent hub;
    std::vector<std::uint8_t> document;
    CSelecterScript script;
    CActionComboComponent* combo = nullptr;
    TriggerPad* pad = nullptr;
    std::vector<std::string> sent;
};

TEST_F(ActionComboComponentTest, SituationEventsEndTheComboAndLeaveOnlyTheSelectedTable) {
    hub.Send("StartGround", nullptr);
    EXPECT_EQ(activeTables(), std::vector<std::string>{"GroundTable"});
    EXPECT_EQ(candidates(), (std::vector<std::string>{"Slash", "Thrust", "Kick"}));
    EXPECT_TRUE(take().empty()); // no combo was running

    combo->OnComboEntrySelected(entry("Slash"));
    EXPECT_EQ(candidates(), std::vector<std::string>{"Lead"});
    // Standing again, even unchanged, ends the combo and restarts the table from its start.
    hub.Send("StartGround", nullptr);
    EXPECT_EQ(take(), (std::vector<std::string>{"StartCombo", "EndCombo"}));
    EXPECT_EQ(activeTables(), std::vector<std::string>{"GroundTable"});
    EXPECT_EQ(candidates(), (std::vector<std::string>{"Slash", "Thrust", "Kick"}));
    EXPECT_EQ(combo->data().currentEntry, nullptr);

    struct Case {
        const char* event;
        std::vector<std::string> tables;
    };
    for (const Case& c :
         {Case{"StartAir", {"AirTable"}}, Case{"OnAirJump", {}}, Case{"StartGround", {"GroundTable"}},
          Case{"StartMainWeapon", {"GroundTable"}}, Case{"StartBerserk", {"GroundTable"}}}) {
        hub.Send(c.event, nullptr);
        EXPECT_EQ(activeTables(), c.tables) << c.event;
    }
    EXPECT_EQ(combo->GetSelecter().GetParam("Location"), CHashWrap("Ground"));
}

TEST_F(ActionComboComponentTest, EntriesStartAndChainTheComboUntilItEnds) {
    hub.Send("StartGround", nullptr);
    hub.Send("StartPlayerControl", pad);
    // A pad press is accepted, and the posted entry becomes current when the character plays it.
    std::vector<ComboEntry*> posted;
    combo->data().entriesPosted = [](void* user, std::vector<ComboEntry*> entries) {
        *static_cast<std::vector<ComboEntry*>*>(user) = std::move(entries);
    };
    combo->data().entriesPostedUser = &posted;
    pad->trigger = 1u << 7;
    combo->update(1.0f);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->name, "Slash");
    combo->OnComboEntrySelected(posted[0]);
    combo->OnComboEntrySelected(entry("Lead"));
    EXPECT_EQ(take(), (std::vector<std::string>{"InputAction", "StartCombo", "ChainCombo"}));
    EXPECT_TRUE(combo->IsComboRunning());
    hub.Send("OnNeutral", nullptr);
    EXPECT_EQ(take(), std::vector<std::string>{"EndCombo"});
    EXPECT_FALSE(combo->IsComboRunning());

    // The input callback speaks only for a combo component of the game.
    XelEngine::Component::Action::ActCombo plain;
    CActionComboComponent::OnInputAccepted(static_cast<XelEngine::Component::ComponentBase*>(&plain), 7,
                                           ComboEntry{});
    EXPECT_TRUE(take().empty());

    for (const char* event : {"OnNeutral", "OnMove", "OnDash", "OnDamage", "OnEcstasy"}) {
        combo->OnComboEntrySelected(entry("Slash"));
        hub.Send(event, nullptr);
        EXPECT_EQ(take(), (std::vector<std::string>{"StartCombo", "EndCombo"})) << event;
        hub.Send(event, nullptr);
        EXPECT_TRUE(take().empty()) << event;
    }
}

TEST_F(ActionComboComponentTest, TheLastEntryIsReportedAndTheCoolPerfectOneOnlyForRLeftWhileCool) {
    hub.Send("StartGround", nullptr);
    hub.Send("StartPlayerControl", pad); // binds "Cool" at 0: "Rest" fails only on it
    combo->OnComboEntrySelected(entry("Lead"));
    EXPECT_EQ(take(), std::vector<std::string>{"StartCombo"});

    struct Case {
        const char* entry;
        bool cool;
        std::vector<std::string> sent;
    };
    for (const Case& c :
         {Case{"Thrust", false, {"StartCombo", "LeachLastCombo"}},
          Case{"Thrust", true, {"StartCombo", "LeachLastCombo", "LeachCoolPerfectLastCombo"}},
          Case{"Kick", true, {"StartCombo", "LeachLastCombo"}}, Case{"Slash", true, {"StartCombo"}}}) {
        hub.Send("OnNeutral", nullptr);
        hub.Send(c.cool ? "StartCool" : "EndCool", nullptr);
        take();
        combo->OnComboEntrySelected(entry(c.entry));
        EXPECT_EQ(take(), c.sent) << c.entry << " cool " << c.cool;
    }
}

} // namespace

namespace {

// A character component over the combo package: its combo plays through its action manager.
class CharacterComboTest : public EngineTest::ActManagerFixture {
protected:
    void SetUp() override {
        ActManagerFixture::SetUp();
        document = selecterDocument();
        script.Walk(document.data(), static_cast<std::uint32_t>(document.size()));
        SetActionSelecterScript(&script);
        character = makeCharacter(comboPackage());
        pad = XelEngine::createComponent<TriggerPad>(false);
    }
    // A character given its action and combo data by "NewAction".
    CCharacterComponent* makeCharacter(std::vector<std::uint8_t> combo) {
        combos.push_back(std::move(combo));
        auto* made = XelEngine::createComponent<CCharacterComponent>(false, &hub, CStringHash("Hero"),
                                                                     CCharacterSetting{});
        hub.ApplyRequests();
        CActionManagerSetting request;
        request.actionPackage = actions.data();
        request.actionPackageSize = actions.size();
        request.comboPackage = combos.back().data();
        request.comboPackageSize = combos.back().size();
        hub.Send("NewAction", &request);
        return made;
    }
    void TearDown() override {
        delete character;
        delete pad;
        SetActionSelecterScript(nullptr);
        ActManagerFixture::TearDown();
    }

    CEvent hub;
    std::vector<std::uint8_t> document;
    CSelecterScript script;
    std::vector<std::uint8_t> actions = actPackage(TestSupport::CsvTextWriter()
                                                       .table(TestSupport::actTableColumns(1))
                                                       .row("0", actRow("Slash", {}, {"0", "-1", "1"}))
                                                       .build());
    std::vector<std::vector<std::uint8_t>> combos;
    CCharacterComponent* character = nullptr;
    TriggerPad* pad = nullptr;
};

TEST_F(CharacterComboTest, ThePostedEntryIsOrderedAndBecomesTheCurrentOne) {
    CActionComboComponent* combo = character->GetCombo();
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(character->GetEventer(), nullptr);
    ASSERT_NE(character->GetActionManager(), nullptr);
    EXPECT_EQ(combo->getParent(), character);
    std::vector<std::string> sent;
    hub.Bind("StartCombo", [&](void*) {
        sent.push_back("StartCombo");
        return false;
    });
    hub.Send("StartGround", nullptr);
    hub.Send("StartPlayerControl", pad);
    pad->trigger = 1u << 7;
    combo->update(1.0f);
    EXPECT_EQ(sent, std::vector<std::string>{"StartCombo"});
    ASSERT_NE(combo->data().currentEntry, nullptr);
    EXPECT_EQ(combo->data().currentEntry->name, "Slash");
    EXPECT_EQ((std::vector<std::string>{"Lead"}), [&] {
        std::vector<std::string> names;
        for (const ComboEntry* e : combo->data().candidates) {
            names.push_back(e->name);
        }
        return names;
    }());
}

TEST_F(CharacterComboTest, APressedPadButtonOfTheCancelEntryCancelsTheCombo) {
    struct Case {
        const char* input;
        std::uint32_t pressed;
        bool cancels;
    } cases[] = {{"Pad_R1", 0x100, true},
                 {"Pad_R1", 0x80, false},
                 {"AutoCombo", 0xffffffff, false},
                 {"GroundTouch", 0xffffffff, false},
                 {"NoSuchInput", 0xffffffff, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        delete character;
        character = makeCharacter(cancelPackage(c.input));
        CActionComboComponent* combo = character->GetCombo();
        hub.Send("StartGround", nullptr);
        hub.Send("StartPlayerControl", pad);
        pad->trigger = 1u << 7;
        combo->update(1.0f);
        pad->trigger = 0;
        ASSERT_NE(combo->data().currentEntry, nullptr);
        ASSERT_EQ(combo->data().currentEntry->name, "Slash");
        combo->data().pending.clear();
        MoveOrder order;
        order.pressed = c.pressed;
        hub.Send("OrderMove", &order);
        character->update(1.0f);
        const bool cancelled =
            combo->data().pending.size() == 1 && combo->data().pending.front()->name == "Cancel";
        EXPECT_EQ(cancelled, c.cancels);
    }
}

} // namespace
