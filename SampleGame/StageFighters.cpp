#include "SampleGame/StageFighters.h"

#include "SampleGame/Writers/AIDataWriter.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/Fx00Writer.h"
#include "SampleGame/Writers/NavMeshWriter.h"
#include "SampleGame/Writers/PackageWriter.h"
#include "SampleGame/Writers/PolyDataWriter.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/QmoWriter.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace TestSupport {

namespace {

// Pawn-script element tags and attribute keys.
enum Tag : std::int32_t {
    kCharacter = 1,
    kMovement = 2,
    kCollision = 3,
    kFocusPoint = 7,
    kActionManager = 8,
    kHealth = 9,
    kCool = 11,
    kLevel = 16,
    kLevelEntry = 17,
    kStun = 19,
    kGroupe = 21,
    kNewGroupe = 22,
    kNewAttackGroupe = 23,
    kDamageSphere = 38,
    kModel = 45,
    kOrderImmediateAction = 62,
    kCollisionCategory = 49,
    kBossTag = 51,
    kWeaponGroupe = 26,
    kAddWeapon = 27,
    kExp = 52,
    kField = 0,
};

// Every action the fighters know: its frames, whether it loops, its motion and the action that follows
// when its motion ends (none for a loop).
struct ActionSpec {
    const char* name;
    int frames;
    bool loop;
    const char* motion;
    const char* next;
    // The push of its "Jump" event at its first frame (sideways, up, forward); null for none.
    const float* push = nullptr;
};
const ActionSpec kActions[] = {
    {"Neutral", 60, true, "m_stand", ""},
    {"Walk_in", 10, false, "m_run", "Walk_loop"},
    {"Walk_loop", 30, true, "m_run", ""},
    {"Walk_out", 10, false, "m_stand", "Neutral"},
    {"Ran_in", 10, false, "m_run", "Ran_loop"},
    {"Ran_loop", 30, true, "m_run", ""},
    {"Ran_out", 10, false, "m_stand", "Neutral"},
    {"Slash", 30, false, "m_slash1", "Neutral"},
    {"Slash2", 30, false, "m_slash2", "Neutral"},
    {"Damage", 20, false, "m_damage", "Neutral"},
    {"Death_in_00", 40, false, "m_death", "Death_loop"},
    {"Death_loop", 40, true, "m_down", ""},
};
// The jump of the fighters that jump: up, the flight, the landing. The flight ends with its motion, so
// a leap over flat ground that never leaves it still comes down.
// The switch of heroines: the one leaving plays "Change_in" (its end hands over), the one arriving
// "Change_out", which ends with its motion like her slashes, so that her first input is answered.
const ActionSpec kChangeActions[] = {
    {"Change_in", 20, false, "m_stand", "Neutral"},
    {"Change_out", 20, false, "m_stand", ""},
};
const ActionSpec kJumpActions[] = {
    {"Jamp_in", 10, false, "m_run", "Jamp_loop"},
    {"Jamp_loop", 20, false, "m_stand", "Jamp_out"},
    {"Jamp_out", 10, false, "m_stand", "Neutral"},
};

// A heroine's own: the stunning strike, the finishing move of a cool finish, and her steps while locked
// on (forward, back, left, right; forward also where she stands).
const ActionSpec kHeroineActions[] = {
    {"Strike", 30, false, "m_slash1", ""}, {"Finish", 40, false, "m_slash2", ""},
    {"Walk_f", 30, true, "m_run", ""},     {"Walk_b", 30, true, "m_run", ""},
    {"Walk_l", 30, true, "m_run", ""},     {"Walk_r", 30, true, "m_run", ""},
};
// Her moves on the dash button and the jump button: the quick steps (which end with their motion, so
// the dash posted with them resumes), the dash, the jump and the big parkour jump a marked floor offers
// while she dashes. Each jump's first action pushes her off the ground (kHeroineJumpPush,
// kHeroineParkourPush); each flight ends with its motion, as the fighters' own jump does.
const ActionSpec kHeroineMoveActions[] = {
    {"Step_f", kHeroineStepFrames, false, "m_step", ""},
    {"Step_b", kHeroineStepFrames, false, "m_step", ""},
    {"Step_l", kHeroineStepFrames, false, "m_step", ""},
    {"Step_r", kHeroineStepFrames, false, "m_step", ""},
    {"Dash_in", 10, false, "m_dash", "Dash_loop"},
    {"Dash_loop", 30, true, "m_dash", ""},
    {"Dash_out", 10, false, "m_stand", "Neutral"},
    {"Jamp_in", 10, false, "m_leap", "Jamp_loop", kHeroineJumpPush},
    {"Jamp_loop", 40, false, "m_leap", "Jamp_out"},
    {"Jamp_out", 10, false, "m_stand", "Neutral"},
    {"BigParkJamp_in", 10, false, "m_vault", "BigParkJamp_loop", kHeroineParkourPush},
    {"BigParkJamp_loop", 50, false, "m_vault", "BigParkJamp_out"},
    {"BigParkJamp_out", 10, false, "m_stand", "Neutral"},
};

std::vector<ActionSpec> actionsOf(bool jumps, bool heroine) {
    std::vector<ActionSpec> actions(std::begin(kActions), std::end(kActions));
    if (heroine) {
        actions.insert(actions.end(), std::begin(kHeroineActions), std::end(kHeroineActions));
        // Her slashes end with their motion: a slash that went on to "Neutral" by itself would leave its
        // combo order current with nothing to end it, and her next input unanswered.
        for (ActionSpec& action : actions) {
            if (std::string_view(action.name).rfind("Slash", 0) == 0) {
                action.next = "";
            }
        }
        actions.insert(actions.end(), std::begin(kChangeActions), std::end(kChangeActions));
        actions.insert(actions.end(), std::begin(kHeroineMoveActions), std::end(kHeroineMoveActions));
    }
    if (jumps && !heroine) {
        actions.insert(actions.end(), std::begin(kJumpActions), std::end(kJumpActions));
    }
    return actions;
}

std::vector<std::string> actionRow(const ActionSpec& action, int fusionFrames) {
    // act_full_name, start, end (the motion's), play speed, fusion, is_loop, is_motexpand; the next flows
    // (code 1: the motion ended); then the one motion on the model "body".
    std::vector<std::string> row{
        action.name, "0", "-1", "1", std::to_string(fusionFrames), action.loop ? "1" : "0", "0"};
    const bool follows = action.next[0] != '\0';
    row.insert(row.end(), {follows ? "1" : "0", action.next, "", "", "", ""});
    std::vector<std::string> motion(9);
    motion[0] = "body";
    motion[1] = action.motion;
    row.insert(row.end(), motion.begin(), motion.end());
    return row;
}

// The motions: each moves the chest joint ("thorax") over its frames, the base for the fall.
std::vector<std::pair<const char*, std::vector<std::uint8_t>>> motions() {
    using Q = QmoWriter;
    return {
        {"m_stand", Q().frames(60)
                        .node("thorax")
                        .key(Q::kRx, 0, 0.0f)
                        .key(Q::kRx, 30, 0.05f)
                        .key(Q::kRx, 59, 0.0f)
                        .build()},
        {"m_run", Q().frames(30)
                      .node("thorax")
                      .key(Q::kRx, 0, 0.3f)
                      .key(Q::kRy, 0, -0.2f)
                      .key(Q::kRy, 15, 0.2f)
                      .key(Q::kRy, 29, -0.2f)
                      .build()},
        {"m_slash1", Q().frames(30)
                         .node("thorax")
                         .key(Q::kRy, 0, 0.0f)
                         .key(Q::kRy, 4, -1.2f)
                         .key(Q::kRy, 12, 1.2f)
                         .key(Q::kRy, 29, 0.0f)
                         .build()},
        {"m_slash2", Q().frames(30)
                         .node("thorax")
                         .key(Q::kRy, 0, 0.0f)
                         .key(Q::kRy, 6, 1.2f)
                         .key(Q::kRy, 14, -1.2f)
                         .key(Q::kRy, 29, 0.0f)
                         .build()},
        {"m_damage", Q().frames(20)
                         .node("thorax")
                         .key(Q::kRx, 0, 0.0f)
                         .key(Q::kRx, 4, -0.5f)
                         .key(Q::kRx, 19, 0.0f)
                         .build()},
        {"m_death", Q().frames(40)
                        .node("base")
                        .key(Q::kRx, 0, 0.0f)
                        .key(Q::kRx, 30, -1.5708f)
                        .key(Q::kTy, 0, 0.0f)
                        .key(Q::kTy, 30, 0.2f)
                        .build()},
        {"m_down", Q().frames(40).node("base").key(Q::kRx, 0, -1.5708f).key(Q::kTy, 0, 0.2f).build()},
        // A heroine's moves, each a lean of her chest held over its frames (kHeroine...Lean).
        {"m_step", Q().frames(kHeroineStepFrames).node("thorax").key(Q::kRz, 0, kHeroineStepLean).build()},
        {"m_dash", Q().frames(30).node("thorax").key(Q::kRx, 0, kHeroineDashLean).build()},
        {"m_leap", Q().frames(40).node("thorax").key(Q::kRx, 0, kHeroineLeapLean).build()},
        {"m_vault", Q().frames(50).node("thorax").key(Q::kRx, 0, kHeroineVaultLean).build()},
    };
}

std::vector<std::uint8_t> actionPackage(std::uint32_t stamp, const std::vector<ActionSpec>& actions,
                                        int fusionFrames) {
    CsvTextWriter table;
    table.table(actTableColumns(1));
    int n = 0;
    for (const ActionSpec& action : actions) {
        table.row(std::to_string(n++), actionRow(action, fusionFrames));
    }
    PackageWriter package("actmng_pkg", stamp);
    package.add("table", PackageWriter("actmng_orig", stamp).add("t", table.build()));
    for (const auto& [name, motion] : motions()) {
        package.add(name, motion);
    }
    return package.build();
}

// The attacks: a melee sphere of 1.5 m a metre in front of the fighter, fired at enemies for the health
// and stun given, over the frames given; each hit plays kHitEffect where it lands.
struct AttackSpec {
    const char* action;
    int from;
    int to;
    int melee = kSlashDamage;
    int stun = 0;
    int cut = 0;
};
constexpr AttackSpec kAttacks[] = {{"Slash", 4, 12},
                                   {"Slash2", 6, 14},
                                   {"Strike", 4, 12, kSlashDamage, kStrikeStun, kStrikeCut},
                                   {"Finish", 8, 16, kFinishDamage}};

// Adjust records: each action's length and the attacks' hits.
// A fighter with weapons also has each hit wear the weapon in hand, and its hits end on their last frame;
// a fighter without lands its hits from their first frame until the action ends.
std::vector<std::uint8_t>
adjustPackage(std::uint32_t stamp, const std::vector<ActionSpec>& actions, bool weapons,
              const std::vector<std::pair<std::string, std::vector<std::string>>>& own,
              decltype(FighterSpec::moreEvents) moreEvents) {
    std::vector<std::vector<std::string>> rows;
    for (const ActionSpec& action : actions) {
        rows.push_back(
            {"_base_info_", "", "", "act_name", action.name, "total_frame", std::to_string(action.frames)});
        if (std::string_view(action.name) == "Finish") {
            rows.push_back({"CameraZoom",
                            "",
                            "",
                            "in_frame",
                            std::to_string(kFinishZoomIn),
                            "out_frame",
                            std::to_string(kFinishZoomOut),
                            "wait_frame",
                            std::to_string(kFinishZoomHold),
                            "wait_speed_scale",
                            std::to_string(kFinishZoomSlow),
                            "max_zoom_range",
                            "1.6",
                            "offset_y",
                            "0",
                            "rot_z",
                            "2",
                            "pers",
                            std::to_string(kFinishZoomFov),
                            "_evt_frame_st",
                            std::to_string(kFinishZoomAt)});
        }
        if (std::string_view(action.name).rfind("Step_", 0) == 0) {
            // A step opens a just-avoid window: an attack that meets her then is caught.
            rows.push_back({"TrigerEvent", "", "", "event", "StartJustAvoid", "_evt_frame_st", "1"});
            rows.push_back({"TrigerEvent", "", "", "event", "EndJustAvoid", "_evt_frame_st",
                            std::to_string(kHeroineJustAvoidTo)});
        }
        if (const float* push = action.push; push != nullptr) {
            rows.push_back(
                {"Jump", "", "", "push_power",
                 std::to_string(push[0]) + ";" + std::to_string(push[1]) + ";" + std::to_string(push[2]),
                 "_evt_frame_st", "0"});
        }
        if (std::string_view(action.name) == "Strike") {
            rows.push_back({"Cool", "", "", "_evt_frame_st", std::to_string(kStrikeCoolFrom), "_evt_frame_ed",
                            std::to_string(kStrikeCoolTo)});
        }
        const auto replaced = [&own](const char* name) {
            return std::any_of(own.begin(), own.end(),
                               [name](const auto& event) { return event.first == name; });
        };
        for (const auto& [name, cells] : own) {
            if (name == action.name) {
                rows.push_back(cells);
            }
        }
        for (const AttackSpec& attack : kAttacks) {
            if (std::string_view(attack.action) != action.name || replaced(action.name)) {
                continue;
            }
            std::vector<std::string> cells{"Attack_Melee",
                                           "",
                                           "",
                                           "coll_shape",
                                           "1",
                                           "coll_radius",
                                           "1.5",
                                           "coll_pos",
                                           "0;1;1",
                                           "hit_count",
                                           "1",
                                           "enemy_fire",
                                           "1",
                                           "melee",
                                           std::to_string(attack.melee)};
            if (attack.stun != 0) {
                cells.insert(cells.end(), {"stun_melee", std::to_string(attack.stun)});
            }
            if (attack.cut != 0) {
                cells.insert(cells.end(), {"cut", std::to_string(attack.cut)});
            }
            cells.insert(cells.end(),
                         {"hit_effect", kHitEffect, "_evt_frame_st", std::to_string(attack.from)});
            if (weapons) {
                cells.insert(cells.end(), {"_evt_frame_ed", std::to_string(attack.to), "sharpness_down",
                                           std::to_string(-kSharpnessDown)});
            }
            rows.push_back(std::move(cells));
        }
        if (moreEvents != nullptr) {
            moreEvents(action.name, rows);
        }
    }
    std::size_t pairs = 0;
    for (const auto& cells : rows) {
        pairs = std::max(pairs, (cells.size() - 3) / 2);
    }
    std::vector<std::string> columns{"evt_name", "syntax", "syntax_timing"};
    for (std::size_t i = 0; i < pairs; ++i) {
        columns.push_back("v_name" + std::to_string(i));
        columns.push_back("v_value" + std::to_string(i));
    }
    CsvTextWriter adjust;
    adjust.table(columns);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        adjust.row(std::to_string(row), std::move(rows[row]));
    }
    return PackageWriter("actadj_pkg", stamp).add("t", adjust.build()).build();
}

std::vector<std::string> comboTip(const char* id, const char* name, const char* input, const char* next) {
    return {id, name, input, "0", "", name, "0", "", "", next, "", ""};
}

// Two combos on the ground: the attack button twice (Slash, then Slash2), and Slash2 alone on
// "Pad_R_Up" (a heroine's Strike, which the attack button follows with Slash2); in the air Slash.
std::vector<std::uint8_t> comboPackage(bool heroine) {
    const std::string header =
        CsvTextWriter()
            .table({"version", "max_next_id", "max_variables", "default_repeat_cnt", "default_hold_time"})
            .row("h", {"1", "2", "1", "3", "1.0"})
            .build();
    const std::string variables =
        CsvTextWriter().table({"name", "type", "memo"}).row("v", {"Cool", "0", ""}).build();
    const std::string main =
        CsvTextWriter()
            .table({"_uniqueID", "name", "input_text", "push", "push_option", "access_text", "jump_tip",
                    "jump_table_name", "jump_access_text", "v_next0", "v_next1", "v_variable0"})
            .row("table", {"0", "GroundTable"})
            .row("tip", comboTip("1", "Slash", "Pad_R_Left", "2"))
            .row("tip", comboTip("2", "Slash2", "Pad_R_Left", ""))
            .row("tip",
                 heroine ? comboTip("3", "Strike", "Pad_R_Up", "2") : comboTip("3", "Slash2", "Pad_R_Up", ""))
            .row("table", {"0", "AirTable"})
            .row("tip", comboTip("4", "Slash", "Pad_R_Left", ""))
            .build();
    return PackageWriter("CmbPkg3").add("combo", header + "\r\n" + variables + "\r\n" + main).build();
}

} // namespace

std::vector<std::uint8_t> FighterBodyModel(float height, float firstX, bool textured) {
    Qmd2Writer w;
    w.flags(0x0497);
    for (int i = 0; i < 3; ++i) {
        Qmd2Writer::Vertex vertex;
        vertex.position = {i == 0 ? firstX : i == 1 ? 0.3f : -0.3f, i == 2 ? height : 0.0f, 0.0f};
        w.vertex(vertex);
    }
    w.joint("base", {0.0f, 0.0f, 0.0f}, -1);
    w.joint("thorax", {0.0f, 0.75f * height, 0.0f}, 0);
    // The body's root: where a cool finish carries its victim, and where a cutscene's actor leaves its
    // stage pawn. No vertex follows it and no motion moves it, so the body goes only where its pawn goes.
    w.joint("ido", {0.0f, 0.0f, 0.0f}, 0);
    if (textured) {
        w.textureRef(0, 0);
    }
    w.material(Qmd2Writer::code("SKN0"), 0, textured ? 1 : 0);
    w.mesh({0, 1, 2});
    w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
    w.bounds({-0.5f, 0.0f, -0.5f}, {0.5f, height + 0.2f, 0.5f});
    return w.build();
}

const std::vector<std::pair<std::string, std::uint32_t>>& FighterGroups() {
    static const std::vector<std::pair<std::string, std::uint32_t>> kGroups = {{"Player", 0x1},
                                                                               {"Enemy", 0x2}};
    return kGroups;
}

std::string FighterDataName(const std::string& pawnName) {
    return pawnName + "_data";
}

std::vector<std::uint8_t> FighterPawnScript(const FighterSpec& spec) {
    const std::string data = FighterDataName(spec.pawnName);
    PawnScriptWriter doc;
    const auto character = doc.element(doc.root(), kCharacter);
    doc.text(character, 0, "body");
    const auto model = doc.element(character, kModel);
    doc.hash(model, 1, data).hash(model, 82, "body");
    doc.element(character, kMovement);
    const auto collision = doc.element(character, kCollision);
    doc.real(collision, 67, 0.4f).real(collision, 68, 1.8f);
    // It stands on the field and blocks others.
    const auto category = doc.element(collision, kCollisionCategory);
    doc.hash(category, 87, "set").hash(category, 69, "Block");
    if (spec.damageSphere) {
        const auto damage = doc.element(character, kDamageSphere);
        doc.real(damage, 67, 0.6f).real(damage, 68, 1.8f);
    }
    const bool heroine = spec.group == "Player";
    if (heroine || spec.focusPoint) {
        // On the chest, where the lock-on cursor and the cool-finish marker point.
        const auto focus = doc.element(doc.root(), kFocusPoint);
        doc.text(focus, 0, "Focus").text(focus, 3, "body").text(focus, 4, "thorax").real(focus, 79, 2.0f);
    }

    const auto actions = doc.element(doc.root(), kActionManager);
    doc.text(actions, 0, "ActionManager").hash(actions, 1, data);
    // It stands in "Neutral" at once, an order any later one replaces.
    doc.text(doc.element(doc.root(), kOrderImmediateAction), 133, "Neutral");
    // A health part, full: its name, its amount, the attacks' value that wears it and what it sends empty.
    const auto health = [&doc](const char* name, float amount, const char* damageKey, const char* empty) {
        const auto part = doc.element(doc.root(), kHealth);
        doc.text(part, 0, name).real(part, 9, amount).real(part, 11, amount).text(part, 12, damageKey);
        doc.hash(part, 7, empty);
    };
    // The part sends its changes under its name: the HUD's bindings listen for "UpdateHealth".
    health("UpdateHealth", spec.health, "melee", "Dead");
    if (spec.cutHealth > 0.0f) {
        health("CutHealth", spec.cutHealth, "cut", "BreakWidth");
    }
    const auto stun = doc.element(doc.root(), kStun);
    doc.text(stun, 0, "Stun").real(stun, 74, spec.stunSeconds);
    if (heroine) {
        doc.text(doc.element(doc.root(), kCool), 0, "Cool");
    }
    const auto level = doc.element(doc.root(), kLevel);
    doc.text(level, 0, "Level");
    for (int n = 0; n < 3; ++n) {
        const auto entry = doc.element(level, kLevelEntry);
        // Melee and defence in percent, weapon factors, balance, stun, armour and ecstasy maxima.
        doc.real(entry, 22, 100.0f + 10.0f * n)
            .real(entry, 23, 1.0f)
            .real(entry, 24, 1.0f)
            .real(entry, 25, 100.0f)
            .real(entry, 26, 50.0f)
            .real(entry, 27, 50.0f)
            .real(entry, 28, 0.0f)
            .real(entry, 29, 100.0f);
    }
    if (spec.orbWorths != std::array<float, 3>{}) {
        const auto exp = doc.element(doc.root(), kExp);
        doc.text(exp, 0, "Exp");
        for (std::uint32_t k = 0; k < 3; ++k) {
            doc.real(exp, 111 + k, spec.orbWorths[k]);
        }
    }
    if (spec.boss) {
        doc.hash(doc.element(doc.root(), kBossTag), 97, "Boss");
    }
    if (spec.weapons) {
        doc.text(doc.element(doc.root(), kWeaponGroupe), 0, "WeaponGroupe");
        for (const bool main : {true, false}) {
            const auto weapon = doc.element(doc.root(), kAddWeapon);
            doc.hash(weapon, 70, spec.pawnName + (main ? "_main" : "_sub")).boolean(weapon, 72, main);
        }
    }
    const auto groupe = doc.element(doc.root(), kGroupe);
    doc.text(groupe, 0, "Groupe");
    doc.hash(doc.element(doc.root(), kNewGroupe), 69, spec.group);
    doc.hash(doc.element(doc.root(), kNewAttackGroupe), 69, spec.attackGroup);
    if (spec.moreElements != nullptr) {
        spec.moreElements(doc, data);
    }
    return doc.build();
}

std::vector<std::uint8_t> FighterDataPack(const FighterSpec& spec) {
    // The stamp keeps the packages of different fighters apart in the engine's package cache.
    const std::uint32_t stamp = spec.packageStamp != 0   ? spec.packageStamp
                                : spec.weapons           ? 4
                                : spec.jumps             ? 3
                                : spec.group == "Player" ? 1
                                                         : 2;
    std::vector<ActionSpec> actions = actionsOf(spec.jumps, spec.group == "Player");
    for (const auto& [name, frames] : spec.moreActions) {
        actions.push_back({name.c_str(), frames, false, "m_slash2", "Neutral"});
    }
    if (spec.cutHealth > 0.0f) {
        actions.push_back({"CutHorizontal_l", 30, false, "m_death", "Death_loop"});
    }
    DataPackWriter pack;
    pack.add("body", "qmd2", FighterBodyModel(spec.modelHeight, spec.bodyMarker));
    for (const auto& [name, model] : spec.moreModels) {
        pack.add(name, "qmd2", model);
    }
    pack.add("actions", "qactpkg", actionPackage(stamp, actions, spec.fusionFrames));
    pack.add("combo", "qcmbpkg", comboPackage(spec.group == "Player"));
    pack.add("adjust", "qadjpkg",
             adjustPackage(stamp, actions, spec.weapons, spec.actionEvents, spec.moreEvents));
    return pack.build();
}

std::vector<std::uint8_t> ZombieAIData() {
    // 1: take the player as the target, then at once 2: walk to a metre in front of her at full speed.
    return TargetAndApproachAIData(3, 100);
}

std::vector<std::uint8_t> TargetAndApproachAIData(std::int32_t targetAction, std::int32_t distance) {
    AIDataWriter ai;
    ai.personalRadius = 0.8f;
    AIDataWriter::Behaviour target;
    target.key = 101;
    target.id = 1;
    target.action = targetAction;
    target.transitions[0].conditions = {AIDataWriter::Condition{0}, AIDataWriter::Condition{0},
                                        AIDataWriter::Condition{0}};
    target.transitions[0].next = 2;
    AIDataWriter::Behaviour walk;
    walk.key = 102;
    walk.id = 2;
    walk.action = 10;
    walk.parameters = {0, 0, distance, 100, 0};
    // Never chosen by its start conditions: only the transition enters it.
    walk.start[0] = AIDataWriter::Condition{-1};
    ai.behaviours = {target, walk};
    return ai.pack();
}

std::vector<std::uint8_t> SelecterDocument(const std::vector<std::pair<std::string, std::string>>& rows) {
    BinaryXmlWriter doc;
    const auto root = doc.element(doc.root(), 0);
    doc.hashOf(root, 0, "Location");
    for (const auto& [value, table] : rows) {
        const auto branch = doc.element(root, 0);
        doc.hashOf(branch, 1, value);
        const auto entry = doc.element(branch, 1);
        doc.hashOf(entry, 2, "Combo");
        doc.string(entry, 3, table);
    }
    return doc.build();
}

std::vector<std::uint8_t> FighterSelecterDocument() {
    return SelecterDocument({{"Ground", "GroundTable"}, {"Air", "AirTable"}});
}

std::vector<std::uint8_t> FieldPawnScript(const std::string& dataName) {
    PawnScriptWriter doc;
    const auto field = doc.element(doc.root(), kField);
    doc.text(field, 0, "field").hash(field, 1, dataName);
    return doc.build();
}

std::vector<std::uint8_t> FieldDataPack() {
    PolyDataSpec floor;
    floor.names.push_back({"ground", 0});
    floor.names.push_back({kParkourSurface, 0});
    // The ground, with the strip across it that offers the big parkour jump.
    const auto band = [&floor](std::int32_t entry, float from, float to) {
        floor.addFace(entry,
                      {{-30.0f, 0.0f, from}, {-30.0f, 0.0f, to}, {30.0f, 0.0f, to}, {30.0f, 0.0f, from}});
    };
    band(0, -30.0f, kParkourStripFrom);
    band(0, kParkourStripTo, 30.0f);
    band(1, kParkourStripFrom, kParkourStripTo);
    floor.entries[1].nameIndex = 1;
    NavMeshWriter navigation;
    int cells[3][3];
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const float x0 = -30.0f + 20.0f * column;
            const float z0 = -30.0f + 20.0f * row;
            cells[row][column] = navigation.square(x0, z0, x0 + 20.0f, z0 + 20.0f, 0.0f);
        }
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (column + 1 < 3) {
                navigation.linkBoth(cells[row][column], cells[row][column + 1], 20.0f);
            }
            if (row + 1 < 3) {
                navigation.linkBoth(cells[row][column], cells[row + 1][column], 20.0f);
            }
        }
    }
    DataPackWriter pack;
    pack.add("touch_ground", "qch", writePolyData(floor));
    pack.add("navigation", "nav", navigation.withOutlines(true).build());
    return pack.build();
}

std::vector<std::uint8_t> AdjustDataBaseImage() {
    std::vector<std::string> columns{"type", "timing", "memo"};
    constexpr int kMostVariables = 25;
    for (int j = 0; j < kMostVariables; ++j) {
        for (const char* base : {"v_name", "v_typetext", "v_type", "v_init", "v_arraynum"}) {
            columns.push_back(base + std::to_string(j));
        }
    }
    const auto variable = [](std::vector<std::string>& cells, const char* name, const char* type) {
        cells.insert(cells.end(), {name, type, "", "", ""});
    };
    // Attack_Melee: the damage the hit does, then the collision that carries it.
    std::vector<std::string> melee{"0", "2", ""};
    for (const char* name : {"blow_move", "blow_rand_addmove"}) {
        variable(melee, name, "VECTOR3");
    }
    for (const char* name : {"melee", "stun_melee", "cut", "blow_fall_rate", "blow_time", "hit_wait",
                             "hitstop_time", "hitstop_speed", "sharpness_down"}) {
        variable(melee, name, "FLOAT");
    }
    for (const char* name : {"blow_type", "hit_count"}) {
        variable(melee, name, "INT");
    }
    for (const char* name : {"damage_action", "hit_effect", "hit_se", "coll_bind_comp"}) {
        variable(melee, name, "STRING");
    }
    variable(melee, "coll_bind_joint", "Joint");
    variable(melee, "coll_pos", "VECTOR3");
    variable(melee, "coll_rot", "VECTOR3");
    variable(melee, "coll_shape", "INT");
    variable(melee, "coll_radius", "FLOAT");
    variable(melee, "coll_height", "FLOAT");
    variable(melee, "coll_angle", "INT");
    variable(melee, "enemy_fire", "BOOL");
    // Attack_Bullet: a shot from a point before the shooter, maybe homing, with the damage it does.
    std::vector<std::string> bullet{"0", "2", ""};
    for (const char* name : {"fire_offset_pos", "fire_shot_speed"}) {
        variable(bullet, name, "VECTOR3");
    }
    for (const char* name :
         {"hit_radius", "limit_time", "limit_distance", "homing_start_time", "homing_limit_time",
          "homing_range", "homing_speedX", "homing_speedY", "melee"}) {
        variable(bullet, name, "FLOAT");
    }
    variable(bullet, "hit_count", "INT");
    variable(bullet, "bullet_effect", "STRING");
    variable(bullet, "hit_effect", "STRING");
    variable(bullet, "use_homing", "BOOL");
    variable(bullet, "enemy_fire", "BOOL");
    // TrigerEvent: the named event on the character's hub.
    std::vector<std::string> trigger{"0", "2", ""};
    variable(trigger, "event", "STRING");
    // Effect_OneShot and Effect_Loop: the effect, where it sits on the fighter and how it follows.
    std::vector<std::string> effect{"0", "2", ""};
    variable(effect, "eff_name", "STRING");
    variable(effect, "bind_comp", "STRING");
    variable(effect, "bind_joint", "Joint");
    for (const char* name : {"pos", "rot", "scl"}) {
        variable(effect, name, "VECTOR3");
    }
    for (const char* name : {"bind_follow", "bind_not_rot", "rend_timing", "z_sort_off"}) {
        variable(effect, name, "BOOL");
    }
    variable(effect, "rend_priority", "INT");
    // CameraShake and PadShake: who feels it, where it comes from, how long, how hard and how far.
    std::vector<std::string> shake{"0", "2", ""};
    for (const char* name : {"receive_friend", "receive_enemy", "receive_player"}) {
        variable(shake, name, "BOOL");
    }
    variable(shake, "pos", "VECTOR3");
    for (const char* name : {"frame", "power", "radius"}) {
        variable(shake, name, "FLOAT");
    }
    variable(shake, "bind_comp", "STRING");
    variable(shake, "bind_joint", "Joint");
    // CameraZoom: the close-up's phases in frames, the world's speed while it holds, and its lens.
    std::vector<std::string> zoom{"0", "2", ""};
    for (const char* name : {"in_frame", "out_frame", "wait_frame", "wait_speed_scale", "max_zoom_range",
                             "offset_y", "rot_z", "pers"}) {
        variable(zoom, name, "FLOAT");
    }
    // Jump: the push that sends the fighter off the ground.
    std::vector<std::string> jump{"0", "2", ""};
    variable(jump, "push_power", "VECTOR3");
    // Cool (a cool frame over the event's frames) has no variables.
    const std::string events = CsvTextWriter()
                                   .table(columns)
                                   .row("Attack_Melee", melee)
                                   .row("Cool", {"0", "2", ""})
                                   .row("Attack_Bullet", bullet)
                                   .row("TrigerEvent", trigger)
                                   .row("Effect_OneShot", effect)
                                   .row("Effect_Loop", effect)
                                   .row("CameraZoom", zoom)
                                   .row("CameraShake", shake)
                                   .row("PadShake", shake)
                                   .row("Jump", jump)
                                   .build();
    const std::string lists = CsvTextWriter()
                                  .table({"type", "i_name0", "i_var0", "i_name1", "i_var1"})
                                  .row("Joint", {"0", "base", "0", "thorax", "1"})
                                  .build();
    return PackageWriter("AdjDataBase").add("list", lists).add("event", events).build();
}

std::vector<std::uint8_t> HitEffectBlock(const std::vector<std::string>& alsoNamed,
                                         void (*more)(Fx00Writer&)) {
    // Bursts of four sparks where the hit lands, each living a fifth to a third of a second at its full
    // size (without scale keys a particle has none).
    Fx00Writer writer;
    const std::int32_t full = writer.keys({{0.0f, 1.0f}});
    Fx::ParticleRecord spark = Fx00Writer::particle();
    spark.lifeLo = 0.2f;
    spark.lifeHi = 0.33f;
    for (Fx::fxCurve& scale : spark.scale) {
        scale = Fx00Writer::curve(full, 1);
    }
    Fx::EmitterNode burst = Fx00Writer::node(0, 0);
    burst.perEmission = 4;
    burst.lastFrame = 20;
    writer.add(spark).add(Fx00Writer::draw()).add(burst);
    writer.effect(kHitEffect, {Fx00Writer::unit(0)});
    for (const std::string& name : alsoNamed) {
        writer.effect(name, {Fx00Writer::unit(0)});
    }
    if (more != nullptr) {
        more(writer);
    }
    return writer.build();
}

} // namespace TestSupport
