/*
 * Builds, as bytes in memory, a fighter's script and data, a zombie's AI and a flat field to stand
 * on, so that a fight can run on generated content. The pieces find each other by name: a pawn
 * script carries the hash of its data pack's name, the selecter document leads to the combo
 * tables, and the attack record fills variables that the adjust database declares. The action
 * table and the adjust records are both written from kActions, so an action added there reaches
 * both. No builder keeps state that changes between calls, so they may run in any order; what has
 * to agree is the spelling of the shared names.
 */
#include "tests/support/StageFighters.h"

#include "tests/support/AIDataWriter.h"
#include "tests/support/BinaryXmlWriter.h"
#include "tests/support/DataPackWriter.h"
#include "tests/support/NavMeshWriter.h"
#include "tests/support/PackageWriter.h"
#include "tests/support/PolyDataWriter.h"
#include "tests/support/Qmd2Writer.h"
#include "tests/support/QmoWriter.h"

#include <utility>

namespace TestSupport {

namespace {

// Pawn-script element tags and attribute keys.
enum Tag : std::int32_t {
    kCharacter = 1,
    kMovement = 2,
    kCollision = 3,
    kActionManager = 8,
    kHealth = 9,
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
    kField = 0,
};

// Every action the fighters know, with the frames it lasts. Neutral loops the one motion.
const std::pair<const char*, int> kActions[] = {{"Neutral", 60},  {"Walk_in", 10}, {"Walk_loop", 30},
                                                {"Walk_out", 10}, {"Ran_in", 10},  {"Ran_out", 10},
                                                {"Slash", 30},    {"Damage", 20}};

// Cells are positional. The name is put in front last, giving 1 + 12 + 9 = 22 cells; the nine
// motion cells are written even when empty, so that each row has the same width. withMotion also
// sets the loop cell, which is why only an action with a motion loops.
std::vector<std::string> actionRow(const char* name, bool withMotion) {
    // act_full_name, start, end, play, fusion, is_loop, is_motexpand, next flows and names, motions.
    std::vector<std::string> row{"0", "-1", "1", "0", withMotion ? "1" : "0", "0", "", "", "", "", "", ""};
    std::vector<std::string> motion(9);
    if (withMotion) {
        motion[0] = "body";
        // Has to be the name under which actionPackage adds the motion.
        motion[1] = "m_stand";
    }
    row.insert(row.end(), motion.begin(), motion.end());
    row.insert(row.begin(), name);
    return row;
}

// Writes one row per entry of kActions, keyed 0 to 7. The frame counts are left out here because
// adjustPackage writes them as "total_frame".
std::vector<std::uint8_t> actionPackage(std::uint32_t stamp) {
    CsvTextWriter table;
    table.table(actTableColumns(1));
    int n = 0;
    for (const auto& [name, frames] : kActions) {
        (void)frames;
        table.row(std::to_string(n++), actionRow(name, std::string(name) == "Neutral"));
    }
    // Its 60 frames equal the length kActions gives "Neutral", and its node has the name of the
    // base joint in bodyModel.
    const auto stand = QmoWriter().frames(60).node("base").key(QmoWriter::kTy, 0, 0.0f).build();
    return PackageWriter("actmng_pkg", stamp)
        .add("table", PackageWriter("actmng_orig", stamp).add("t", table.build()))
        .add("m_stand", stand)
        .build();
}

// Adjust records: each action's length; the combo's action swings a melee sphere of 1.5 m a metre in
// front of the fighter from frame 4 to 12, fired at enemies, for kSlashDamage of health.
std::vector<std::uint8_t> adjustPackage(const FighterSpec& spec, std::uint32_t stamp) {
    // Three fixed columns and eight name and value pairs, 19 in all. The Attack_Melee row below
    // uses all eight pairs, so a further parameter needs a higher count here.
    std::vector<std::string> columns{"evt_name", "syntax", "syntax_timing"};
    for (int i = 0; i < 8; ++i) {
        columns.push_back("v_name" + std::to_string(i));
        columns.push_back("v_value" + std::to_string(i));
    }
    CsvTextWriter adjust;
    adjust.table(columns);
    // Both kinds of record draw their key from this one counter, so keys stay unique. With "Slash"
    // as the combo action, the base records of the first seven actions take 0 to 6, the attack
    // takes 7 and "Damage" takes 8.
    int row = 0;
    for (const auto& [name, frames] : kActions) {
        adjust.row(std::to_string(row++),
                   {"_base_info_", "", "", "act_name", name, "total_frame", std::to_string(frames)});
        // The attack record directly follows the base record of its own action. A combo action
        // that is not in kActions matches nothing here, and the package then holds no attack.
        if (spec.comboAction == name) {
            adjust.row(std::to_string(row++),
                       {"Attack_Melee", "", "", "coll_shape", "1", "coll_radius", "1.5", "coll_pos", "0;1;1",
                        "hit_count", "1", "enemy_fire", "1", "melee", std::to_string(kSlashDamage),
                        "_evt_frame_st", "4", "_evt_frame_ed", "12"});
        }
    }
    return PackageWriter("actadj_pkg", stamp).add("t", adjust.build()).build();
}

// Gives the twelve cells of a tip in the column order of the main table in comboPackage. The
// action's name appears twice, as the tip's name and as its access_text; the jump and next cells
// stay empty or "0", so a tip leads to no other.
std::vector<std::string> comboTip(const char* id, const std::string& name, const char* input) {
    return {id, name, input, "0", "", name, "0", "", "", "", "", ""};
}

// Joins three tables into one text: header, variables, then the tips. The header's counts have to
// fit the columns of the last table: max_next_id 2 for v_next0 and v_next1, max_variables 1 for
// v_variable0.
std::vector<std::uint8_t> comboPackage(const FighterSpec& spec) {
    const std::string header =
        CsvTextWriter()
            .table({"version", "max_next_id", "max_variables", "default_repeat_cnt", "default_hold_time"})
            .row("h", {"1", "2", "1", "3", "1.0"})
            .build();
    const std::string variables =
        CsvTextWriter().table({"name", "type", "memo"}).row("v", {"Cool", "0", ""}).build();
    // A "table" row comes before the tips that belong to it. Ids run on across both tables (1,
    // then 2), and the same input gives the same action on the ground and in the air.
    const std::string main =
        CsvTextWriter()
            .table({"_uniqueID", "name", "input_text", "push", "push_option", "access_text", "jump_tip",
                    "jump_table_name", "jump_access_text", "v_next0", "v_next1", "v_variable0"})
            .row("table", {"0", "GroundTable"})
            .row("tip", comboTip("1", spec.comboAction, "Pad_R_Left"))
            .row("table", {"0", "AirTable"})
            .row("tip", comboTip("2", spec.comboAction, "Pad_R_Left"))
            .build();
    return PackageWriter("CmbPkg3").add("combo", header + "\r\n" + variables + "\r\n" + main).build();
}

// A small skinned body: one triangle over the base joint and a chest joint.
std::vector<std::uint8_t> bodyModel() {
    Qmd2Writer w;
    w.flags(0x0497);
    for (int i = 0; i < 3; ++i) {
        Qmd2Writer::Vertex vertex;
        // Gives the corners (-0.3, 0), (0.3, 0) and (-0.3, 1.6) in the plane z = 0, inside the
        // bounds set below.
        vertex.position = {i == 1 ? 0.3f : -0.3f, i == 2 ? 1.6f : 0.0f, 0.0f};
        w.vertex(vertex);
    }
    // The order of the joints is their index: "base" is 0 without a parent, "thorax" is 1 under
    // it. The "Joint" list in AdjustDataBaseImage repeats these numbers.
    w.joint("base", {0.0f, 0.0f, 0.0f}, -1);
    w.joint("thorax", {0.0f, 1.2f, 0.0f}, 0);
    w.material(Qmd2Writer::code("SKN0"));
    w.mesh({0, 1, 2});
    w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
    w.bounds({-0.5f, 0.0f, -0.5f}, {0.5f, 1.8f, 0.5f});
    return w.build();
}

} // namespace

// Each group has a bit of its own, so groups can be combined in a mask. The list is static, so the
// returned reference stays valid.
const std::vector<std::pair<std::string, std::uint32_t>>& FighterGroups() {
    static const std::vector<std::pair<std::string, std::uint32_t>> kGroups = {{"Player", 0x1},
                                                                               {"Enemy", 0x2}};
    return kGroups;
}

// The one place that forms the pack's name, "zombie" giving "zombie_data". The pack from
// FighterDataPack has to be stored under this name, because the pawn script refers to it by hash.
std::string FighterDataName(const std::string& pawnName) {
    return pawnName + "_data";
}

std::vector<std::uint8_t> FighterPawnScript(const FighterSpec& spec) {
    const std::string data = FighterDataName(spec.pawnName);
    PawnScriptWriter doc;
    const auto character = doc.element(doc.root(), kCharacter);
    doc.text(character, 0, "body");
    const auto model = doc.element(character, kModel);
    // Names the pack and then the item in it; "body" is the model item FighterDataPack adds.
    doc.hash(model, 1, data).hash(model, 82, "body");
    doc.element(character, kMovement);
    const auto collision = doc.element(character, kCollision);
    doc.real(collision, 67, 0.4f).real(collision, 68, 1.8f);
    // It stands on the field and blocks others.
    const auto category = doc.element(collision, kCollisionCategory);
    doc.hash(category, 87, "set").hash(category, 69, "Block");
    const auto damage = doc.element(character, kDamageSphere);
    doc.real(damage, 67, 0.6f).real(damage, 68, 1.8f);

    const auto actions = doc.element(doc.root(), kActionManager);
    doc.text(actions, 0, "ActionManager").hash(actions, 1, data);
    // It stands in "Neutral" at once, an order any later one replaces.
    doc.text(doc.element(doc.root(), kOrderImmediateAction), 133, "Neutral");
    const auto health = doc.element(doc.root(), kHealth);
    doc.text(health, 0, "health")
        .real(health, 9, spec.health)
        .real(health, 11, spec.health)
        .text(health, 12, "melee");
    const auto stun = doc.element(doc.root(), kStun);
    doc.text(stun, 0, "Stun").real(stun, 74, 2.0f);
    const auto level = doc.element(doc.root(), kLevel);
    doc.text(level, 0, "Level");
    // Only the first value grows with the level: 100, 110, 120.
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
    const auto groupe = doc.element(doc.root(), kGroupe);
    doc.text(groupe, 0, "Groupe");
    // Both elements carry a group name under the same key; the tag alone tells the fighter's own
    // group from its attack group.
    doc.hash(doc.element(doc.root(), kNewGroupe), 69, spec.group);
    doc.hash(doc.element(doc.root(), kNewAttackGroupe), 69, spec.attackGroup);
    return doc.build();
}

// The stamp goes by group alone: "Player" gives 1, any other name 2. It reaches the action and
// adjust packages, while the combo package is built without one.
std::vector<std::uint8_t> FighterDataPack(const FighterSpec& spec) {
    // The stamp keeps the packages of different fighters apart in the engine's package cache.
    const std::uint32_t stamp = spec.group == "Player" ? 1 : 2;
    DataPackWriter pack;
    pack.add("body", "qmd2", bodyModel());
    pack.add("actions", "qactpkg", actionPackage(stamp));
    pack.add("combo", "qcmbpkg", comboPackage(spec));
    pack.add("adjust", "qadjpkg", adjustPackage(spec, stamp));
    return pack.build();
}

std::vector<std::uint8_t> ZombieAIData() {
    AIDataWriter ai;
    ai.personalRadius = 0.8f;
    // 1: take the player as the target, then at once 2: walk to a metre in front of her at full speed.
    AIDataWriter::Behaviour target;
    target.key = 101;
    target.id = 1;
    target.action = 3;
    target.transitions[0].conditions = {AIDataWriter::Condition{0}, AIDataWriter::Condition{0},
                                        AIDataWriter::Condition{0}};
    // Refers to the id of the walk behaviour, not to its key 102.
    target.transitions[0].next = 2;
    AIDataWriter::Behaviour walk;
    walk.key = 102;
    walk.id = 2;
    walk.action = 10;
    walk.parameters = {0, 0, 100, 100, 0};
    // Never chosen by its start conditions: only the transition enters it.
    walk.start[0] = AIDataWriter::Condition{-1};
    ai.behaviours = {target, walk};
    return ai.pack();
}

// Each row becomes a branch with the hash of the location value, and under it an entry with the
// hash of "Combo" and the table's name as plain text. So {"Ground", "GroundTable"} picks
// GroundTable while the location is "Ground". Without rows only the "Location" root is written.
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
    // The table names have to match the "table" rows in comboPackage.
    return SelecterDocument({{"Ground", "GroundTable"}, {"Air", "AirTable"}});
}

// Takes the pack's name as it is, without the "_data" ending of the fighters; FieldDataPack has to
// be stored under the same name.
std::vector<std::uint8_t> FieldPawnScript(const std::string& dataName) {
    PawnScriptWriter doc;
    const auto field = doc.element(doc.root(), kField);
    doc.text(field, 0, "field").hash(field, 1, dataName);
    return doc.build();
}

// The floor is one face of 60 by 60 at height 0, centred on the origin. The navigation covers the
// same area with nine squares of 20, so walkers have ground under every cell.
std::vector<std::uint8_t> FieldDataPack() {
    PolyDataSpec floor;
    floor.names.push_back({"ground", 0});
    floor.addFace(
        0, {{-30.0f, 0.0f, -30.0f}, {-30.0f, 0.0f, 30.0f}, {30.0f, 0.0f, 30.0f}, {30.0f, 0.0f, -30.0f}});
    NavMeshWriter navigation;
    int cells[3][3];
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Columns run along x and rows along z: column 0 spans -30 to -10, column 1 -10 to 10,
            // column 2 10 to 30.
            const float x0 = -30.0f + 20.0f * column;
            const float z0 = -30.0f + 20.0f * row;
            cells[row][column] = navigation.square(x0, z0, x0 + 20.0f, z0 + 20.0f, 0.0f);
        }
    }
    // Needs a pass of its own, since a link to the next row uses a cell index that exists only
    // once all squares are made. Looking only right and down links each neighbouring pair once, 12
    // links in all, with none across corners; the bounds tests keep the last row and column from
    // reading past the array. The 20 is the distance between the centres of two neighbours.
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
    // Room for 24 variables of five columns each. Attack_Melee declares 22, so a third more would
    // need a higher number here.
    constexpr int kMostVariables = 24;
    for (int j = 0; j < kMostVariables; ++j) {
        for (const char* base : {"v_name", "v_typetext", "v_type", "v_init", "v_arraynum"}) {
            columns.push_back(base + std::to_string(j));
        }
    }
    // Appends the five cells of one variable in the column order above. The last three stay empty
    // but have to be there, or each later variable would slip into the wrong columns.
    const auto variable = [](std::vector<std::string>& cells, const char* name, const char* type) {
        cells.insert(cells.end(), {name, type, "", "", ""});
    };
    // Attack_Melee: the damage the hit does, then the collision that carries it.
    std::vector<std::string> melee{"0", "2", ""};
    // The order of these calls decides each variable's column number: blow_move is 0,
    // blow_rand_addmove 1, melee 2. The names adjustPackage sets, apart from the _evt_frame_ pair,
    // are declared here.
    for (const char* name : {"blow_move", "blow_rand_addmove"}) {
        variable(melee, name, "VECTOR3");
    }
    for (const char* name :
         {"melee", "blow_fall_rate", "blow_time", "hit_wait", "hitstop_time", "hitstop_speed"}) {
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
    const std::string events = CsvTextWriter().table(columns).row("Attack_Melee", melee).build();
    // Gives the values behind the type "Joint" that coll_bind_joint uses: "base" is 0 and "thorax"
    // is 1, as in bodyModel.
    const std::string lists = CsvTextWriter()
                                  .table({"type", "i_name0", "i_var0", "i_name1", "i_var1"})
                                  .row("Joint", {"0", "base", "0", "thorax", "1"})
                                  .build();
    return PackageWriter("AdjDataBase").add("list", lists).add("event", events).build();
}

} // namespace TestSupport
