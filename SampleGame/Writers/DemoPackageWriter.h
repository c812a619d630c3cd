#pragma once

#include "SampleGame/Writers/PackageWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// One row of a cutscene's cast table. Vector cells are written as given; an empty text leaves the
// cell empty.
struct DemoCastRow {
    struct Part {
        std::string name;
        std::string model;
        std::string texture;
        std::string bindComponent;
        std::string bindJoint;
    };
    std::string castName;
    bool swap = false;
    std::string lastPos;
    std::string lastRot;
    std::string lastScl;
    std::vector<Part> parts;
};

// A variable of a cutscene event type: name, type text ("INT", "FLOAT", ...), default and group.
struct DemoVariable {
    std::string name;
    std::string typeText;
    std::string init;
    std::string group;
};

// One placed event of the timeline, with the values of its variables by name.
struct DemoEventRow {
    std::string type;
    float start = 0.0f;
    float end = -1.0f;
    std::vector<std::pair<std::string, std::string>> values;
};

using DemoFile = std::pair<std::string, std::vector<std::uint8_t>>;

// Builds a cutscene package: the "csv" entry holding the demo, cast, list, registered-event and
// set-event tables, then the file sub-blocks ("mdl_tex_files", "qmo_files", "qmv_files",
// "cam_mot_files", "cast_list_event"N, "cast_act_files"N) in the order added.
class DemoPackageWriter {
public:
    // The version word is the package's stamp.
    explicit DemoPackageWriter(std::uint32_t version = 0) : _version(version) {}

    // The demo table's row; without it the table has none.
    DemoPackageWriter& length(float frames, bool bgSwap = false);
    DemoPackageWriter& cast(DemoCastRow row);
    // An enumeration list: its name and items (name, value).
    DemoPackageWriter& list(std::string name, std::vector<std::pair<std::string, std::string>> items);
    // An event type of kind 0 with its timing (0 always, 1 one-shot, 2 range) and variables.
    DemoPackageWriter& eventType(std::string name, int timing, std::vector<DemoVariable> variables);
    // The "CastMotion" event type with its "MotionEntry" component: a cast plays a motion of the package.
    DemoPackageWriter& castMotionTypes();
    DemoPackageWriter& event(DemoEventRow row);
    DemoPackageWriter& files(std::string type, std::vector<DemoFile> files);
    DemoPackageWriter& castTables(int cast, const std::string& listTable, const std::string& eventTable);
    DemoPackageWriter& castActs(int cast, std::vector<std::vector<std::uint8_t>> packages);
    // Any sub-block under a type of its own.
    DemoPackageWriter& subBlock(std::string type, std::vector<DemoFile> entries);
    // Puts the tables' entry after the sub-blocks.
    DemoPackageWriter& tablesLast();

    // The five tables as one CSV text.
    std::string csvText() const;
    std::vector<std::uint8_t> build() const;

private:
    std::uint32_t _version;
    bool _hasLength = false;
    float _length = 0.0f;
    bool _bgSwap = false;
    bool _tablesLast = false;
    std::vector<DemoCastRow> _casts;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> _lists;
    struct Type {
        std::string name;
        int timing;
        std::vector<DemoVariable> variables;
    };
    std::vector<Type> _types;
    std::vector<DemoEventRow> _events;
    std::vector<std::pair<std::string, PackageWriter>> _blocks;
};

} // namespace TestSupport
