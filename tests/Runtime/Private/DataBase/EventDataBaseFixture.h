#pragma once

#include "Runtime/Private/DataBase/EventDataBase.h"
#include "Runtime/Private/DataBase/ListDataBase.h"
#include "Runtime/Private/System/EngineMemory.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/Writers/PackageWriter.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/PageBlock.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace EngineTest {

// An engine with a real CPU arena for event data blocks; records made here are freed at tear-down.
class EventDataBaseFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        arena.emplace(arenaBytes());
        memory.setCpuArena(arena->data(), arena->size32());
        XelEngine::setEngineMemory(&memory);
    }
    void TearDown() override {
        XelEngine::setEngineMemory(nullptr);
        EngineFixture::TearDown();
    }

    void loadEvents(const std::string& text, int mode = 2, const XelEngine::ListDataBase* lists = nullptr) {
        events.loadFromText(text.data(), text.size(), lists, mode, true);
    }
    void loadLists(const std::string& text) { lists.loadFromText(text.data(), text.size(), 0, true); }

    // Columns of an event definition table with n variables.
    static std::vector<std::string> definitionColumns(int n) {
        std::vector<std::string> columns{"type", "timing", "memo"};
        for (int j = 0; j < n; ++j) {
            for (const char* base : {"v_name", "v_typetext", "v_type", "v_init", "v_arraynum"}) {
                columns.push_back(base + std::to_string(j));
            }
        }
        return columns;
    }

    // A record of a new event type whose float variables start at the given values.
    XelEngine::sEvent floatEvent(const std::vector<std::pair<std::string, std::string>>& values,
                                 const char* type) {
        std::vector<std::string> cells{"0", "0", ""};
        for (const auto& [name, init] : values) {
            cells.insert(cells.end(), {name, "FLOAT", "", init, ""});
        }
        loadEvents(TestSupport::CsvTextWriter()
                       .table(definitionColumns(static_cast<int>(values.size())))
                       .row(type, cells)
                       .build());
        return XelEngine::sEvent(&events, type, nullptr);
    }

    // A fixture whose cases file whole resources asks for more.
    virtual std::size_t arenaBytes() const { return std::size_t{1} << 20; }

    std::optional<TestSupport::PageBlock> arena;
    XelEngine::EngineMemory memory;
    XelEngine::EventDataBase events;
    XelEngine::ListDataBase lists;
};

} // namespace EngineTest
