/*
 * Sets up what the eventer tests share: event types with typed variables, an owner game object,
 * and helpers that build events and attach eventers. SetUp loads the joint list, then defines the
 * types in one table, then creates the owner; event() later builds events against those
 * definitions and sets their values by name. The manager, the event data and the lists belong to
 * the base fixture, so its SetUp runs first and its TearDown last. Components are deleted through
 * the manager before the base is taken down.
 */
#pragma once

#include "Runtime/Private/Obj/Component/Action/Eventer/EventerActionDefault.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Component/Model/ModelAnim.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace EngineTest {

// A model animation whose left hand is mirrored onto the right one.
class MirroredAnim : public XelEngine::Component::ModelAnim {
public:
    std::string getMirrorJointName(const std::string& joint) const override {
        // The mapping goes one way only: "hand_R" and other joints get "", meaning that they have
        // no mirrored partner.
        return joint == "hand_L" ? "hand_R" : "";
    }
};

// The action event types with their variables (joints are items of the list "Joint"), an owner game
// object with a default eventer, and events built with chosen values. Everything left in the manager
// is deleted at tear-down.
class EventerFixture : public EventDataBaseFixture {
protected:
    using Vars = std::vector<std::pair<std::string, std::string>>; // name, type text

    void SetUp() override {
        EventDataBaseFixture::SetUp();
        // The list must be loaded before the types, because variables of type "Joint" take their
        // values from it. The row holds name and value pairs: root is 0, hand_L is 1 and hand_R is
        // 2.
        loadLists(TestSupport::CsvTextWriter()
                      .table({"type", "i_name0", "i_var0", "i_name1", "i_var1", "i_name2", "i_var2"})
                      .row("Joint", {"0", "root", "0", "hand_L", "1", "hand_R", "2"})
                      .build());
        // The effect, sound and voice types all end with these two, so they choose their target in
        // the same way.
        const Vars bind{{"bind_comp", "STRING"}, {"bind_joint", "Joint"}};
        Vars effect{{"eff_name", "STRING"},  {"rend_timing", "BOOL"},  {"rend_priority", "INT"},
                    {"z_sort_off", "BOOL"},  {"bind_not_rot", "BOOL"}, {"bind_follow", "BOOL"},
                    {"pos", "VECTOR3"},      {"rot", "VECTOR3"},       {"scl", "VECTOR3"},
                    {"delete_method", "INT"}};
        effect.insert(effect.end(), bind.begin(), bind.end());
        Vars se{
            {"se_name1", "STRING"}, {"se_name2", "STRING"}, {"se_name3", "STRING"}, {"bind_follow", "BOOL"}};
        se.insert(se.end(), bind.begin(), bind.end());
        Vars voice{{"group", "INT"}, {"priority", "INT"}};
        // Yields "voice_name1" to "voice_name5".
        for (int i = 1; i <= 5; ++i) {
            voice.emplace_back("voice_name" + std::to_string(i), "STRING");
        }
        voice.insert(voice.end(), bind.begin(), bind.end());
        // Types without variables still need a row here, so that events of that name can be built.
        defineTypes({{"Effect_OneShot", effect},
                     {"Effect_Loop", effect},
                     {"SE_OneShot", se},
                     {"SE_Loop", se},
                     {"Voice", voice},
                     {"Attack_Melee", meleeVariables()},
                     {"Attack_Bullet", bulletVariables()},
                     {"NonInput", {{"target_push", "INT"}, {"target_key", "INT"}}},
                     {"NonComboInput", {}},
                     {"ComboStart", {}},
                     {"RotateSpeed", {{"speed_rate", "FLOAT"}}},
                     {"CollisionControl",
                      {{"is_push", "BOOL"},
                       {"is_fix", "BOOL"},
                       {"push_stop_x", "BOOL"},
                       {"push_stop_y", "BOOL"},
                       {"push_stop_z", "BOOL"}}},
                     {"Other", {}}});
        // The new object comes back through the second argument.
        XelEngine::createGameObject(manager.get(), owner);
        owner->setUserName("owner");
    }
    void TearDown() override {
        // Nothing is spared, the owner included. This has to happen while the base fixture still
        // has its manager.
        deleteLeftovers(nullptr);
        EventDataBaseFixture::TearDown();
    }

    // Deletes every component the manager still knows but keep (and what keep holds).
    void deleteLeftovers(XelEngine::Component::ComponentBase* keep) {
        // Pending deletions are finished first, so the loop below does not delete the same
        // components again.
        manager->deleteQueued();
        // One deletion can take children with it or turn them into roots, so the walk starts over
        // after each one instead of going on with an outdated list. It ends after a pass that
        // finds no root other than keep.
        for (bool again = true; again;) {
            again = false;
            for (XelEngine::Component::ComponentBase* left : manager->getAllComponents()) {
                // Only roots are deleted directly. What hangs under keep has a parent and is
                // therefore left alone, while a child that outlives its parent becomes a root and
                // is caught by a later pass.
                if (left->getParent() == nullptr && left != keep) {
                    delete left;
                    again = true;
                    break;
                }
            }
        }
    }

    static Vars damageVariables(const std::string& prefix) {
        // The prefix goes before each of the 12 names, so one type can hold two sets without a
        // clash: "" gives "blow_move" and "bomb_" gives "bomb_blow_move".
        Vars vars;
        for (const char* name : {"blow_move", "blow_rand_addmove"}) {
            vars.emplace_back(prefix + name, "VECTOR3");
        }
        for (const char* name :
             {"blow_fall_rate", "blow_time", "hit_wait", "hitstop_time", "hitstop_speed"}) {
            vars.emplace_back(prefix + name, "FLOAT");
        }
        for (const char* name : {"blow_type", "hit_count"}) {
            vars.emplace_back(prefix + name, "INT");
        }
        for (const char* name : {"damage_action", "hit_effect", "hit_se"}) {
            vars.emplace_back(prefix + name, "STRING");
        }
        return vars;
    }
    static Vars meleeVariables() {
        // The 12 damage variables come first, followed by 8 that describe the collision, 20 in
        // all.
        Vars vars = damageVariables("");
        vars.insert(vars.end(), {{"coll_bind_comp", "STRING"},
                                 {"coll_bind_joint", "Joint"},
                                 {"coll_pos", "VECTOR3"},
                                 {"coll_rot", "VECTOR3"},
                                 {"coll_shape", "INT"},
                                 {"coll_radius", "FLOAT"},
                                 {"coll_height", "FLOAT"},
                                 {"coll_angle", "INT"}});
        return vars;
    }
    static Vars bulletVariables() {
        // The widest type of the table: 7 firing variables, 12 for damage, 19 for flight and
        // homing, 12 for the bomb's damage and 7 more for the bomb make 57.
        Vars vars{{"fire_comp", "STRING"},        {"fire_joint", "Joint"},     {"fire_joint_rot", "BOOL"},
                  {"fire_offset_pos", "VECTOR3"}, {"fire_shot_rotX", "FLOAT"}, {"fire_shot_rotY", "FLOAT"},
                  {"fire_shot_speed", "VECTOR3"}};
        const Vars damage = damageVariables("");
        vars.insert(vars.end(), damage.begin(), damage.end());
        vars.insert(vars.end(), {{"bullet_effect", "STRING"},
                                 {"bullet_effect_scale", "VECTOR3"},
                                 {"hit_radius", "FLOAT"},
                                 {"boost_speed", "VECTOR3"},
                                 {"boost_speed_start", "FLOAT"},
                                 {"boost_speed_limit", "FLOAT"},
                                 {"limit_distance", "FLOAT"},
                                 {"limit_time", "FLOAT"},
                                 {"hit_map_effect", "STRING"},
                                 {"hit_map_se", "STRING"},
                                 {"limitend_effect", "STRING"},
                                 {"map_reflect", "BOOL"},
                                 {"hit_through", "INT"},
                                 {"homing_start_time", "FLOAT"},
                                 {"homing_limit_time", "FLOAT"},
                                 {"homing_range", "FLOAT"},
                                 {"homing_speedX", "FLOAT"},
                                 {"homing_speedY", "FLOAT"},
                                 {"use_homing", "BOOL"}});
        // The same damage set again, kept apart from the bullet's own by its prefix.
        const Vars bomb = damageVariables("bomb_");
        vars.insert(vars.end(), bomb.begin(), bomb.end());
        vars.insert(vars.end(), {{"bomb_effect", "STRING"},
                                 {"bomb_effect_rot_zero", "BOOL"},
                                 {"bomb_effect_scale", "VECTOR3"},
                                 {"bomb_se", "STRING"},
                                 {"bomb_hit_radius", "FLOAT"},
                                 {"bomb_limit_time", "FLOAT"},
                                 {"use_bomb", "BOOL"}});
        return vars;
    }

    // One definition table; every variable has an empty default.
    void defineTypes(const std::vector<std::pair<std::string, Vars>>& types) {
        // All types share one table and so one header, which has to be wide enough for the type
        // with the most variables.
        std::size_t most = 0;
        for (const auto& [name, vars] : types) {
            most = std::max(most, vars.size());
        }
        TestSupport::CsvTextWriter writer;
        writer.table(definitionColumns(static_cast<int>(most)));
        for (const auto& [name, vars] : types) {
            // Three leading cells are followed by five for each variable: its name, its type and
            // three empty ones. "RotateSpeed" with its single variable thus fills 8 cells.
            std::vector<std::string> cells{"0", "2", ""};
            for (const auto& [variable, type] : vars) {
                cells.insert(cells.end(), {variable, type, "", "", ""});
            }
            writer.row(name, cells);
        }
        loadEvents(writer.build(), 2, &lists);
    }

    // An event of the type with the values given; it lives as long as the case.
    XelEngine::sEvent& event(const std::string& type, const Vars& values = {}) {
        // References to earlier events stay valid because a deque does not move its elements when
        // it grows at the end. Cases keep such references and pass the addresses to the eventer.
        XelEngine::sEvent& made = _made.emplace_back(&events, type, &lists);
        for (const auto& [name, value] : values) {
            // ASSERT_TRUE cannot be used in a function that returns a value. A wrong variable name
            // therefore marks the case as failed and names the variable, but the event is still
            // returned.
            EXPECT_TRUE(events._changeEventVariable(made, name, 0, value)) << name;
        }
        return made;
    }

    // A default eventer attached to the owner.
    template <typename T = XelEngine::Component::Action::Eventer::EventerActionDefault> T* attachEventer() {
        // Made with true, so it is deleted together with the owner unless the case deletes it
        // earlier.
        auto* eventer = XelEngine::createComponent<T>(true);
        owner->attachChild(eventer);
        return eventer;
    }

    // Created by SetUp and deleted by TearDown as one of the leftovers; a case that deletes it
    // must not use it afterwards.
    XelEngine::GameObject* owner = nullptr;

private:
    // Destroyed with the fixture object, after TearDown has deleted the components, so no eventer
    // outlives an event it may still refer to.
    std::deque<XelEngine::sEvent> _made;
};

} // namespace EngineTest
