/*
 * Checks a manager that copies live records into shadow records, so that drawing reads values that
 * stay fixed between two syncs. A record enters the manager's lists when it is constructed, gets
 * its shadow at the next sync and leaves the lists when it is destroyed. Large sets are split into
 * two ranges, one of which may go to a worker pool. The manager is shared by all the tests, so the
 * counts they check rely on earlier records being gone.
 */
#include "Runtime/Private/System/SyncVariable.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using XelEngine::SyncVariableManager;

// A record that notes which thread copied it.
struct Record : XelEngine::syncVariableBase<Record>, XelEngine::Private::_syncVariable<Record> {
    int value = 0;
    std::vector<int> list;
    std::thread::id copiedBy;
    // Runs on the shadow with the live record as its argument, so the thread id ends up in the
    // shadow.
    void copyFrom(const Record& live) {
        value = live.value;
        list = live.list;
        copiedBy = std::this_thread::get_id();
    }
};

SyncVariableManager* manager() {
    return SyncVariableManager::getInstance();
}

TEST(SyncVariable, ANewVariableHasAFilledShadowAfterTheFramesSync) {
    EXPECT_STREQ(manager()->getName(), "SyncVariableManager");
    Record record;
    record.value = 7;
    record.list = {1, 2};
    EXPECT_TRUE(manager()->isNew(&record));
    EXPECT_TRUE(manager()->isActive(&record));
    EXPECT_EQ(record.drawSide().value, 7); // the live record until a shadow exists
    manager()->sync();
    ASSERT_NE(record.shadow(), nullptr);
    EXPECT_EQ(record.shadow()->value, 7);
    EXPECT_EQ(record.shadow()->list, (std::vector<int>{1, 2}));
    EXPECT_FALSE(manager()->isNew(&record));
    // The shadow is in no list.
    EXPECT_FALSE(manager()->isNew(record.shadow()));
    EXPECT_FALSE(manager()->isActive(record.shadow()));
    EXPECT_EQ(manager()->activeCount(), 1u);

    // The change stays invisible to the draw side until the next sync copies it.
    record.value = 8;
    EXPECT_EQ(record.drawSide().value, 7);
    manager()->sync();
    EXPECT_EQ(record.drawSide().value, 8);
}

TEST(SyncVariable, SwitchingTheCopyOffKeepsTheLastValues) {
    Record record;
    record.value = 1;
    manager()->sync();
    // Leaves the active list but keeps the shadow, which goes on showing 1 while the live value is
    // already 2.
    record.setSync(false);
    EXPECT_FALSE(manager()->isActive(&record));
    record.value = 2;
    manager()->sync();
    EXPECT_EQ(record.shadow()->value, 1);
    record.setSync(true);
    record.setSync(true);
    manager()->sync();
    EXPECT_EQ(record.shadow()->value, 2);
}

TEST(SyncVariable, DestroyedVariablesLeaveNoEntry) {
    {
        Record fresh; // destroyed before any sync
    }
    // The variable was still waiting for its first sync, so its destructor must also clear the
    // list of new ones; otherwise the next sync would reach a dead object.
    EXPECT_EQ(manager()->newCount(), 0u);
    EXPECT_EQ(manager()->activeCount(), 0u);
    auto a = std::make_unique<Record>();
    auto b = std::make_unique<Record>();
    auto c = std::make_unique<Record>();
    manager()->sync();
    a.reset(); // taken out of the middle; the others go on being copied
    EXPECT_EQ(manager()->activeCount(), 2u);
    b->value = 5;
    c->value = 6;
    manager()->sync();
    EXPECT_EQ(b->shadow()->value, 5);
    EXPECT_EQ(c->shadow()->value, 6);
}

TEST(SyncVariable, TheCopyIsSplitOnlyWithFourWorkersAndOverAHundredVariables) {
    using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
    // Range ends are inclusive. The first range ends at 55 percent of the count, rounded down: 55
    // for 101 variables and 550 for 1000.
    EXPECT_EQ(SyncVariableManager::splitRanges(101, 4), (Ranges{{0, 55}, {56, 100}}));
    EXPECT_EQ(SyncVariableManager::splitRanges(100, 4), (Ranges{{0, 99}}));
    EXPECT_EQ(SyncVariableManager::splitRanges(1000, 3), (Ranges{{0, 999}}));
    EXPECT_EQ(SyncVariableManager::splitRanges(1000, 16), (Ranges{{0, 550}, {551, 999}}));

    // The pool gets a split-off range only with enough copies in it to be worth waking a worker for;
    // the Sync thread copies the rest itself.
    struct Case {
        int workers;
        int variables;
        std::size_t pooled; // the first this many go to the pool
    };
    // With 101 variables the set is split but still copied by the calling thread. With 1000,
    // indices 0 to 550 go to the pool, which makes 551.
    for (const Case c : {Case{1, 1000, 0}, Case{3, 1000, 0}, Case{4, 101, 0}, Case{4, 1000, 551}}) {
        manager()->setWorkerCount(c.workers);
        EXPECT_EQ(manager()->workerCount(), c.workers);
        // Declared inside the loop, so these records leave the manager before the next case
        // starts.
        std::vector<std::unique_ptr<Record>> records;
        for (int i = 0; i < c.variables; ++i) {
            records.push_back(std::make_unique<Record>());
            records.back()->value = i;
        }
        manager()->sync();
        const std::thread::id self = std::this_thread::get_id();
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Record& shadow = *records[i]->shadow();
            EXPECT_EQ(shadow.value, static_cast<int>(i));
            EXPECT_EQ(shadow.copiedBy != self, i < c.pooled)
                << c.workers << " workers, " << c.variables << " variables, index " << i;
        }
    }
}

// A record that copies only after a change, as component records do; counts the copy calls.
struct ChangeRecord : XelEngine::syncVariableBase<ChangeRecord>,
                      XelEngine::Private::_syncVariable<ChangeRecord> {
    ChangeRecord() { copyOnlyWhenChanged(); }
    int value = 0;
    // Starts out true so that the first sync fills the shadow without any call to set().
    bool changed = true;
    int copyCalls = 0;
    std::thread::id copiedBy;
    // Both steps are needed: the flag lets copyToShadow do its work, and noteChanged tells the
    // manager to visit this record at all.
    void set(int v) {
        value = v;
        changed = true;
        noteChanged();
    }
    void copyFrom(const ChangeRecord& live) {
        value = live.value;
        copiedBy = std::this_thread::get_id();
    }
    void copyToShadow() override {
        ++copyCalls;
        // The flag is cleared only once a shadow exists; clearing it earlier would lose the
        // change.
        if (changed && shadow() != nullptr) {
            changed = false;
            _syncVariable<ChangeRecord>::copyToShadow();
        }
    }
};

TEST(SyncVariable, RecordsThatCopyOnlyWhenChangedAreCopiedAfterEveryChangeAndOnlyThen) {
    manager()->setWorkerCount(4);
    std::vector<std::unique_ptr<ChangeRecord>> records;
    for (int i = 0; i < 300; ++i) {
        records.push_back(std::make_unique<ChangeRecord>());
        records.back()->value = i;
    }
    const auto shadowValues = [&] {
        std::vector<int> values;
        for (const auto& record : records) {
            // Destroyed records count as -1 in both lists, so the remaining positions still line
            // up.
            values.push_back(record != nullptr ? record->shadow()->value : -1);
        }
        return values;
    };
    const auto liveValues = [&] {
        std::vector<int> values;
        for (const auto& record : records) {
            values.push_back(record != nullptr ? record->value : -1);
        }
        return values;
    };
    manager()->sync();
    EXPECT_EQ(shadowValues(), liveValues());
    manager()->sync();
    for (const auto& record : records) {
        EXPECT_EQ(record->copyCalls, 1); // unchanged: passed over
    }

    // One change in each range: too few to hand to the pool.
    const std::thread::id self = std::this_thread::get_id();
    records[0]->set(1000);
    records[299]->set(1299);
    manager()->sync();
    EXPECT_EQ(shadowValues(), liveValues());
    EXPECT_EQ(records[0]->shadow()->copiedBy, self);
    EXPECT_EQ(records[299]->shadow()->copiedBy, self);
    EXPECT_EQ(records[1]->copyCalls, 1);

    // Changed, then moved to another slot when another variable leaves; changed while not copied.
    records[299]->set(2299);
    // Record 299 has a change pending while record 5 leaves, so the note of that change must
    // follow it to its new slot.
    records[5].reset();
    records[10]->setSync(false);
    records[10]->set(1010);
    manager()->sync();
    // The shadow still holds its first value, 10. The change noted while copying was off must not
    // be lost, and it arrives with the sync after setSync(true).
    EXPECT_EQ(records[10]->shadow()->value, 10);
    records[10]->setSync(true);
    manager()->sync();
    EXPECT_EQ(shadowValues(), liveValues());
}

} // namespace
