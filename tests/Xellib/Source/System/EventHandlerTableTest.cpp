#include "Xellib/Source/System/EventHandlerTable.h"

#include "Xellib/Source/System/EventHandle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

// A handle that does nothing; each keeps a share of the token, so deleted handles can be counted.
CEventHandle* makeHandle(const std::shared_ptr<int>& token) {
    return new CBindEventHandle([token](void*) { return false; });
}

std::vector<CEventHandle*> listed(const EventHandlerTable& table, std::uint32_t hash) {
    std::uint32_t count = 0;
    const EventHandlerTable::Entry* entries = table.find(hash, count);
    std::vector<CEventHandle*> handles;
    for (std::uint32_t k = 0; k < count; ++k) {
        handles.push_back(entries[k].handle);
    }
    return handles;
}

TEST(EventHandlerTable, KeepsEveryNamesHandlersInOrderWhileNamesComeAndGo) {
    // Few names with random hashes in a small table: probe runs often collide and wrap past the end,
    // and emptied names leave holes that later names of the run must still be found across.
    const auto token = std::make_shared<int>(0);
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        EventHandlerTable table;
        std::map<std::uint32_t, std::vector<CEventHandle*>> model;
        std::vector<std::uint32_t> hashes;
        for (int n = 0; n < 7; ++n) {
            hashes.push_back(static_cast<std::uint32_t>(random()));
        }
        for (int step = 0; step < 300; ++step) {
            const std::uint32_t hash = hashes[random() % hashes.size()];
            std::vector<CEventHandle*>& list = model[hash];
            if (random() % 2 == 0) {
                CEventHandle* handle = makeHandle(token);
                table.append(hash, handle);
                list.push_back(handle);
            } else if (!list.empty()) {
                const std::size_t k = random() % list.size();
                ASSERT_TRUE(table.markRemoved(hash, list[k]));
                table.purge(hash);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
            }
            std::size_t names = 0;
            for (const auto& [name, handles] : model) {
                ASSERT_EQ(listed(table, name), handles) << "round " << round << ", step " << step;
                names += handles.empty() ? 0 : 1;
            }
            ASSERT_EQ(table.size(), names);
        }
    }
    EXPECT_EQ(token.use_count(), 1);
}

TEST(EventHandlerTable, PurgingEveryNameDropsOnlyTheRemovedHandles) {
    const auto token = std::make_shared<int>(0);
    EventHandlerTable table;
    // Half full at most: long probe runs, where a name that goes must not hide the ones after it.
    constexpr std::uint32_t kNames = 1000;
    std::vector<std::vector<CEventHandle*>> kept(kNames);
    for (std::uint32_t name = 1; name <= kNames; ++name) {
        for (std::uint32_t k = 0; k < name % 4 + 1; ++k) {
            CEventHandle* handle = makeHandle(token);
            table.append(name, handle);
            // Every name with one handle goes; the others lose their first.
            if (k == 0) {
                table.markRemoved(name, handle);
            } else {
                kept[name - 1].push_back(handle);
            }
        }
    }
    table.purgeAll();
    for (std::uint32_t name = 1; name <= kNames; ++name) {
        ASSERT_EQ(listed(table, name), kept[name - 1]) << name;
    }
    EXPECT_EQ(table.size(), kNames / 4 * 3);
    EXPECT_EQ(token.use_count(), 1 + kNames / 4 * 6);
}

} // namespace
