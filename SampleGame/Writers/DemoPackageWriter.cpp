/*
 * Collects the rows of a cutscene and its file sub-blocks, then writes them as one package. The
 * tables stay as structured rows until csvText() renders them, because column counts depend on the
 * widest row of each table. Sub-blocks are turned into package writers as soon as they are added
 * and are kept in that order. build() joins both, with the tables' entry either ahead of the
 * sub-blocks or after them.
 */
#include "SampleGame/Writers/DemoPackageWriter.h"

#include <algorithm>

namespace TestSupport {
namespace {

// Writes a float as short decimal text. std::to_string gives six decimals, so 12.5 starts as
// "12.500000" and ends as "12.5".
std::string number(float value) {
    std::string text = std::to_string(value);
    // The decimal point stops the trimming, so zeros of the whole part survive: "100.000000"
    // becomes "100." here and "100" below.
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// Repeats the whole set of bases for each index: {"v_name", "v_value"} with count 2 gives v_name0,
// v_value0, v_name1, v_value1. Rows must append their cells in the same grouping, or values land
// under the wrong heading.
std::vector<std::string> numbered(const std::vector<std::string>& bases, std::size_t count) {
    std::vector<std::string> columns;
    for (std::size_t i = 0; i < count; ++i) {
        for (const std::string& base : bases) {
            columns.push_back(base + std::to_string(i));
        }
    }
    return columns;
}

} // namespace

DemoPackageWriter& DemoPackageWriter::length(float frames, bool bgSwap) {
    // A separate flag marks the row as present, so a length of 0 still produces one.
    _hasLength = true;
    _length = frames;
    _bgSwap = bgSwap;
    return *this;
}

DemoPackageWriter& DemoPackageWriter::cast(DemoCastRow row) {
    _casts.push_back(std::move(row));
    return *this;
}

DemoPackageWriter& DemoPackageWriter::list(std::string name,
                                           std::vector<std::pair<std::string, std::string>> items) {
    _lists.emplace_back(std::move(name), std::move(items));
    return *this;
}

DemoPackageWriter& DemoPackageWriter::eventType(std::string name, int timing,
                                                std::vector<DemoVariable> variables) {
    _types.push_back({std::move(name), timing, std::move(variables)});
    return *this;
}

DemoPackageWriter& DemoPackageWriter::castMotionTypes() {
    // The type text of "comp_motion" is the name of the second type registered here, which ties
    // the component to the event; renaming one means renaming the other.
    return eventType("CastMotion", 1,
                     {{"cast_target", "STRING", "", "0"},
                      {"fusion", "FLOAT", "4", "0"},
                      {"loop", "BOOL", "0", "0"},
                      {"comp_motion", "MotionEntry", "", "0"}})
        .eventType("MotionEntry", 3,
                   {{"comp_target", "STRING", "", "0"},
                    {"qmo", "STRING", "", "0"},
                    {"qmv", "STRING", "", "0"},
                    {"start_frame", "FLOAT", "0", "0"}});
}

DemoPackageWriter& DemoPackageWriter::event(DemoEventRow row) {
    _events.push_back(std::move(row));
    return *this;
}

DemoPackageWriter& DemoPackageWriter::files(std::string type, std::vector<DemoFile> files) {
    return subBlock(std::move(type), std::move(files));
}

DemoPackageWriter& DemoPackageWriter::castTables(int cast, const std::string& listTable,
                                                 const std::string& eventTable) {
    // The cast number becomes part of the block type, so cast 2 gives "cast_list_event2". The
    // table texts are stored as their plain characters, without a terminator.
    return subBlock("cast_list_event" + std::to_string(cast),
                    {{"list", std::vector<std::uint8_t>(listTable.begin(), listTable.end())},
                     {"event", std::vector<std::uint8_t>(eventTable.begin(), eventTable.end())}});
}

DemoPackageWriter& DemoPackageWriter::castActs(int cast, std::vector<std::vector<std::uint8_t>> packages) {
    std::vector<DemoFile> entries;
    for (std::size_t i = 0; i < packages.size(); ++i) {
        // Entry names follow the position in the vector, so the first package is "act0";
        // reordering the packages renames them.
        entries.emplace_back("act" + std::to_string(i), std::move(packages[i]));
    }
    return subBlock("cast_act_files" + std::to_string(cast), std::move(entries));
}

DemoPackageWriter& DemoPackageWriter::subBlock(std::string type, std::vector<DemoFile> entries) {
    // The type is used twice, as the name of the inner package and as the key under which build()
    // adds it to the outer one.
    PackageWriter block(type);
    for (DemoFile& entry : entries) {
        block.add(std::move(entry.first), std::move(entry.second));
    }
    _blocks.emplace_back(type, std::move(block));
    return *this;
}

DemoPackageWriter& DemoPackageWriter::tablesLast() {
    // The flag is read in build(), so it makes no difference whether this is called before or
    // after the sub-blocks are added.
    _tablesLast = true;
    return *this;
}

// Renders the tables in a fixed order: demo, cast, list, event types, events. Except for the demo
// table, each takes a first pass to find its longest row, makes numbered columns for that length
// and fills shorter rows with empty cells, so a row has as many cells as its table has columns. An
// empty collection leaves a table with its fixed columns and no rows.
std::string DemoPackageWriter::csvText() const {
    CsvTextWriter w;
    w.table({"demo_frame", "bg_swap", "edit_pos", "edit_rot", "edit_scl"});
    if (_hasLength) {
        w.row("demo", {number(_length), _bgSwap ? "1" : "0", "1,2,3,1", "0,0,0,1", "1,1,1,1"});
    }

    std::size_t parts = 0;
    for (const DemoCastRow& row : _casts) {
        // The widest cast sets the width for all of them. With casts of 1 and 3 parts the table
        // has 5 + 3 * 5 = 20 columns, and the first cast gets 10 empty cells.
        parts = std::max(parts, row.parts.size());
    }
    std::vector<std::string> castColumns{"cast_name", "swap", "last_pos", "last_rot", "last_scl"};
    for (const std::string& column :
         numbered({"name", "model_name", "texture_name", "bind_component", "bind_joint"}, parts)) {
        castColumns.push_back(column);
    }
    w.table(castColumns);
    for (std::size_t r = 0; r < _casts.size(); ++r) {
        const DemoCastRow& row = _casts[r];
        std::vector<std::string> cells{row.castName, row.swap ? "1" : "0", row.lastPos, row.lastRot,
                                       row.lastScl};
        for (std::size_t i = 0; i < parts; ++i) {
            if (i < row.parts.size()) {
                const DemoCastRow::Part& part = row.parts[i];
                cells.insert(cells.end(),
                             {part.name, part.model, part.texture, part.bindComponent, part.bindJoint});
            } else {
                cells.insert(cells.end(), {"", "", "", "", ""});
            }
        }
        // Rows are named by position, so two casts with the same castName still get different row
        // names.
        w.row("cast" + std::to_string(r), cells);
    }

    std::size_t items = 0;
    for (const auto& list : _lists) {
        items = std::max(items, list.second.size());
    }
    std::vector<std::string> listColumns{"type", "memo"};
    for (const std::string& column : numbered({"i_name", "i_var", "i_memo"}, items)) {
        listColumns.push_back(column);
    }
    w.table(listColumns);
    for (const auto& [name, entries] : _lists) {
        std::vector<std::string> cells{"0", ""};
        for (std::size_t i = 0; i < items; ++i) {
            if (i < entries.size()) {
                // Three cells per item match i_name, i_var and i_memo; the memo is left empty.
                cells.insert(cells.end(), {entries[i].first, entries[i].second, ""});
            } else {
                cells.insert(cells.end(), {"", "", ""});
            }
        }
        w.row(name, cells);
    }

    std::size_t variables = 0;
    for (const Type& type : _types) {
        variables = std::max(variables, type.variables.size());
    }
    std::vector<std::string> typeColumns{"type", "timing", "memo"};
    for (const std::string& column :
         numbered({"v_name", "v_typetext", "v_type", "v_init", "v_arraynum", "v_group"}, variables)) {
        typeColumns.push_back(column);
    }
    w.table(typeColumns);
    for (const Type& type : _types) {
        std::vector<std::string> cells{"0", std::to_string(type.timing), ""};
        for (std::size_t i = 0; i < variables; ++i) {
            if (i < type.variables.size()) {
                const DemoVariable& v = type.variables[i];
                // The empty cells stand under v_type and v_arraynum, so the type is given by its
                // text alone. Cell order must follow the six bases above.
                cells.insert(cells.end(), {v.name, v.typeText, "", v.init, "", v.group});
            } else {
                cells.insert(cells.end(), {"", "", "", "", "", ""});
            }
        }
        w.row(type.name, cells);
    }

    std::size_t values = 0;
    for (const DemoEventRow& row : _events) {
        values = std::max(values, row.values.size());
    }
    std::vector<std::string> eventColumns{"evt_name", "syntax", "syntax_timing", "frame_st", "frame_ed"};
    for (const std::string& column : numbered({"v_name", "v_value"}, values)) {
        eventColumns.push_back(column);
    }
    w.table(eventColumns);
    for (std::size_t r = 0; r < _events.size(); ++r) {
        const DemoEventRow& row = _events[r];
        // The fixed cells match evt_name, syntax, syntax_timing, frame_st and frame_ed. An event
        // left at its default end writes "-1" in the last one.
        std::vector<std::string> cells{row.type, "", "0", number(row.start), number(row.end)};
        for (std::size_t i = 0; i < values; ++i) {
            if (i < row.values.size()) {
                cells.insert(cells.end(), {row.values[i].first, row.values[i].second});
            } else {
                cells.insert(cells.end(), {"", ""});
            }
        }
        w.row("e" + std::to_string(r), cells);
    }
    return w.build();
}

// Renders the tables anew on each call, so rows added since an earlier build are included.
std::vector<std::uint8_t> DemoPackageWriter::build() const {
    PackageWriter package("qdemopkg", _version);
    if (!_tablesLast) {
        package.add("demo_csv", csvText());
    }
    for (const auto& [type, block] : _blocks) {
        package.add(type, block);
    }
    if (_tablesLast) {
        package.add("demo_csv", csvText());
    }
    return package.build();
}

} // namespace TestSupport
