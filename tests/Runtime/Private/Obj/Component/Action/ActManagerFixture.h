#pragma once

#include "Runtime/Private/DataBase/ActAdjustDataBase.h"
#include "Runtime/Private/Obj/Component/Action/ActManager.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/Resource/ResourceManager.h"
#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/PackageWriter.h"
#include "SampleGame/Writers/QmoWriter.h"
#include "tests/Runtime/Private/DataBase/EventDataBaseFixture.h"

#include <string>
#include <vector>

namespace EngineTest {

inline const std::vector<std::string> kAdjustColumns{"evt_name", "syntax",  "syntax_timing", "v_name0",
                                                     "v_value0", "v_name1", "v_value1",      "v_name2",
                                                     "v_value2", "v_name3", "v_value3"};

// An engine with a CPU arena and one action manager; packages are built with the shared writers.
class ActManagerFixture : public EventDataBaseFixture {
protected:
    void SetUp() override {
        EventDataBaseFixture::SetUp();
        manager = XelEngine::createComponent<XelEngine::Component::Action::ActManager>(false);
    }
    void TearDown() override {
        delete manager;
        for (int type = 0; type < 5; ++type) {
            XelEngine::Private::ResourceManager::getInstance()->clearType(type);
        }
        EventDataBaseFixture::TearDown();
    }

    // Event types Hit (window, power INT), Whole (whole timeline), Shot (one shot) and the variable
    // record's type Vars (flag INT); with presets, preset "p" holds one Hit from 0.25 to 0.5.
    static void registAdjust(bool withPresets) {
        TestSupport::CsvTextWriter w;
        w.table({"type", "timing", "memo", "v_name0", "v_typetext0", "v_type0", "v_init0", "v_arraynum0"})
            .row("Hit", {"0", "2", "", "power", "INT", "", "5", ""})
            .row("Whole", {"0", "0", "", "power", "INT", "", "5", ""})
            .row("Shot", {"0", "1", "", "power", "INT", "", "5", ""})
            .row("Vars", {"2", "0", "", "flag", "INT", "", "1", ""});
        if (withPresets) {
            w.table(kAdjustColumns)
                .row("0", {"_base_info_", "", "", "act_name", "priset_p"})
                .row("1", {"Hit", "", "", "_evt_frame_st", "0.25", "_evt_frame_ed", "0.5"});
        }
        const auto image = TestSupport::PackageWriter("AdjDataBase")
                               .add("list", TestSupport::CsvTextWriter().table({"type"}).build())
                               .add("event", w.build())
                               .build();
        XelEngine::Component::Action::ActAdjustDataBase::getInstance()->registAdjDataBase(image.data(),
                                                                                          image.size());
    }

    // A CSV action table row: the name, the settings in column order (start, end, play, fusion,
    // is_loop, is_motexpand, next_flow0, next_name0, ...) and per motion its cells from "target_name".
    static std::vector<std::string> actRow(const std::string& name,
                                           std::vector<std::vector<std::string>> motions,
                                           std::vector<std::string> settings) {
        std::vector<std::string> row{name};
        settings.resize(12);
        row.insert(row.end(), settings.begin(), settings.end());
        for (std::vector<std::string>& motion : motions) {
            motion.resize(9);
            row.insert(row.end(), motion.begin(), motion.end());
        }
        return row;
    }
    // Each package gets its own stamp: packages of equal names, extent and stamp share one cache entry.
    std::vector<std::uint8_t> actPackage(const std::string& table) {
        return TestSupport::PackageWriter("actmng_orig", ++_stamp).add("t", table).build();
    }
    std::vector<std::uint8_t> adjustPackage(const std::string& table) {
        return TestSupport::PackageWriter("actadj_pkg", ++_stamp).add("t", table).build();
    }
    void registTable(const std::string& table) {
        const auto image = actPackage(table);
        manager->registActData(image.data(), image.size(), 0);
    }
    void registAdjustTable(const std::string& table) {
        const auto image = adjustPackage(table);
        manager->registActData(image.data(), image.size(), 0);
    }
    static std::vector<std::uint8_t> motionImage(std::int16_t frames) {
        return TestSupport::QmoWriter().frames(frames).node("root").key(0, 0, 0.0f).build();
    }
    // A qmv image of count meshes over frames frames: mesh i is visible on frames where (f + i) is even.
    static std::vector<std::uint8_t> qmvImage(std::int32_t count, std::int32_t frames) {
        TestSupport::ByteWriter w;
        w.f32(static_cast<float>(frames));
        w.i32(count);
        w.zeros(8);
        for (std::int32_t i = 0; i < count; ++i) {
            for (std::int32_t f = 0; f < frames; ++f) {
                w.u8((f + i) % 2 == 0 ? 1 : 0);
            }
        }
        return w.bytes();
    }

    XelEngine::Component::Action::ActManager* manager = nullptr;

private:
    std::uint32_t _stamp = 0;
};

} // namespace EngineTest
