#include "Xellib/Source/System/Event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Each bound handler keeps a share of `token`; the share goes when the handle is deleted.
struct Recorder {
    std::vector<std::string> calls;
    std::shared_ptr<int> token = std::make_shared<int>(0);
    long liveHandles() const { return token.use_count() - 1; }

    auto handler(std::string label, bool remove = false) {
        return [this, label, remove, keep = token](void*) {
            calls.push_back(label);
            return remove;
        };
    }
};

const CHashWrap kPing("Ping");
const CHashWrap kOther("Other");

TEST(Event, HandlersRunInRegistrationOrderAndSeeEarlierAnswers) {
    CEvent hub;
    int block = 0;
    int seenBySecond = -1;
    hub.Bind(kPing, [](void* data) {
        *static_cast<int*>(data) = 42;
        return false;
    });
    hub.Bind(kPing, [&](void* data) {
        seenBySecond = *static_cast<int*>(data);
        return false;
    });
    hub.Send(kPing, &block);
    EXPECT_EQ(seenBySecond, 42);
}

TEST(Event, RegistrationDuringASendWaitsForTheNextSend) {
    CEvent hub;
    Recorder r;
    hub.Bind(kPing, [&](void*) {
        r.calls.push_back("outer");
        if (r.calls.size() == 1) {
            hub.Bind(kPing, r.handler("late"));
        }
        return false;
    });
    hub.Send(kPing, nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"outer"}));
    hub.Send(kPing, nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"outer", "outer", "late"}));
}

TEST(Event, AHandlerReturningTrueIsDeletedAtTheNextSend) {
    CEvent hub;
    Recorder r;
    hub.Bind(kPing, r.handler("once", true));
    hub.Send(kPing, nullptr);
    EXPECT_EQ(r.liveHandles(), 1);
    hub.Send(kPing, nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"once"}));
    EXPECT_EQ(r.liveHandles(), 0);
}

TEST(Event, NameHashZeroIsIgnoredWithoutApplyingRequests) {
    CEvent hub;
    Recorder r;
    CEventHandle* h = hub.Bind(kPing, r.handler("x"));
    hub.RemoveHandler(h, kPing);
    hub.Send(CHashWrap(), nullptr);
    EXPECT_EQ(r.liveHandles(), 1);
    // Any real name applies the queue, even one nobody listens to.
    hub.Send(kOther, nullptr);
    EXPECT_EQ(r.liveHandles(), 0);
    EXPECT_TRUE(r.calls.empty());
}

TEST(Event, RemovingSelfOrAnotherDuringASendIsSafe) {
    CEvent hub;
    Recorder r;
    CEventHandle* second = nullptr;
    CEventHandle* first = hub.Bind(kPing, [&](void*) {
        r.calls.push_back("first");
        hub.RemoveHandler(second, kPing);
        return true;
    });
    (void)first;
    second = hub.Bind(kPing, r.handler("second"));
    hub.Bind(kPing, r.handler("third"));
    hub.Send(kPing, nullptr);
    // A removal only queues: the current walk still reaches the second handler.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"first", "second", "third"}));
    r.calls.clear();
    hub.Send(kPing, nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"third"}));
    EXPECT_EQ(r.liveHandles(), 1);
}

TEST(Event, NestedSendThatDeletesTheRunningHandlerKeepsTheOuterWalkValid) {
    CEvent hub;
    Recorder r;
    hub.Bind(kPing, [&, keep = r.token](void*) {
        r.calls.push_back("ping");
        // Queue our own removal, then let a nested send apply it while we are still running.
        hub.Send(kOther, nullptr);
        return true;
    });
    hub.Bind(kOther, r.handler("other"));
    hub.Bind(kPing, r.handler("after"));
    hub.Send(kPing, nullptr);
    hub.Send(kPing, nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"ping", "other", "after", "after"}));
    EXPECT_EQ(r.liveHandles(), 2);
}

TEST(Event, DestroyingAnAttachedEventRemovesOnlyItsHandlersAtOnce) {
    CEvent hub;
    Recorder mine;
    Recorder theirs;
    hub.Bind(kPing, theirs.handler("hub"));
    {
        CEvent attached;
        hub.AddChild(&attached);
        ASSERT_EQ(attached.GetParent(), &hub);
        attached.Bind(kPing, mine.handler("attached"));
        attached.Bind(kOther, mine.handler("attached-other"));
        EXPECT_EQ(attached.OwnedHandleCount(), 2u);
        attached.GetParent()->Send(kPing, nullptr);
        EXPECT_EQ(mine.calls, (std::vector<std::string>{"attached"}));
    }
    EXPECT_EQ(mine.liveHandles(), 0);
    hub.Send(kPing, nullptr);
    EXPECT_EQ(theirs.calls, (std::vector<std::string>{"hub", "hub"}));
    EXPECT_FALSE(hub.IsChild(nullptr));
}

TEST(Event, DestroyingAnAttachedEventDuringASendToItsParentIsSafe) {
    CEvent hub;
    Recorder r;
    auto attached = std::make_unique<CEvent>();
    hub.AddChild(attached.get());
    attached->Bind(kPing, [&](void*) {
        r.calls.push_back("dies");
        attached.reset();
        return true;
    });
    attached->Bind(kPing, r.handler("gone-with-it"));
    hub.Bind(kPing, r.handler("stays"));
    hub.Send(kPing, nullptr);
    hub.Send(kPing, nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"dies", "stays", "stays"}));
    EXPECT_EQ(r.liveHandles(), 1);
}

TEST(Event, DestroyingAHubTurnsItsChildrenIntoHubs) {
    Recorder r;
    CEvent child;
    {
        CEvent hub;
        hub.AddChild(&child);
        child.Bind(kPing, r.handler("old"));
        hub.Send(kPing, nullptr);
    }
    EXPECT_EQ(child.GetParent(), &child);
    EXPECT_EQ(r.liveHandles(), 0);
    child.Bind(kPing, r.handler("new"));
    child.Send(kPing, nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"old", "new"}));
}

TEST(Event, AddChildIgnoresNullAndRepeats) {
    IEvent hub;
    CEvent child;
    hub.AddChild(nullptr);
    hub.AddChild(&child);
    hub.AddChild(&child);
    EXPECT_TRUE(hub.IsChild(&child));
    // Attaching through an attached CEvent lands on the same table.
    CEvent grandChild;
    child.AddChild(&grandChild);
    EXPECT_EQ(grandChild.GetParent(), &hub);
    hub.RemoveChild(&child);
    EXPECT_EQ(child.GetParent(), &child);
    EXPECT_FALSE(hub.IsChild(&child));
}

TEST(Event, ARemoveForAnUnlistedHandleLeavesItAlone) {
    CEvent hub;
    CEvent elsewhere;
    Recorder r;
    CEventHandle* h = elsewhere.Bind(kPing, r.handler("x"));
    hub.RemoveHandler(h, kPing);
    hub.Send(kPing, nullptr);
    EXPECT_EQ(r.liveHandles(), 1);
    elsewhere.Send(kPing, nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"x"}));
}

TEST(Event, ASendReachesTheHandlersBoundAndNotRemovedInOrderAcrossManyNames) {
    // The table against a plain model: per name, the live handlers in registration order. Names come
    // and go (lists emptied and refilled) while the table grows. Half the handlers are small plain
    // callables the table copies, half hold a shared value and are called through their handles.
    const auto token = std::make_shared<int>(0);
    for (const int nameCount : {13, 300}) {
        std::mt19937 random(static_cast<unsigned>(nameCount));
        CEvent hub;
        std::vector<int> calls;
        std::map<std::uint32_t, std::vector<std::pair<CEventHandle*, int>>> model;
        std::vector<CHashWrap> names;
        for (int n = 0; n < nameCount; ++n) {
            names.emplace_back(("Name" + std::to_string(n)).c_str());
        }
        for (int step = 0; step < 20000; ++step) {
            const CHashWrap& name = names[random() % names.size()];
            auto& listed = model[name.GetHash()];
            const unsigned action = random() % 10;
            if (action < 4) {
                CEventHandle* handle = nullptr;
                if (step % 2 == 0) {
                    handle = hub.Bind(name, [&calls, step](void*) {
                        calls.push_back(step);
                        return false;
                    });
                } else {
                    handle = hub.Bind(name, [&calls, step, token](void*) {
                        calls.push_back(step);
                        return false;
                    });
                }
                listed.emplace_back(handle, step);
            } else if (action < 7 && !listed.empty()) {
                const std::size_t k = random() % listed.size();
                hub.RemoveHandler(listed[k].first, name);
                listed.erase(listed.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                calls.clear();
                hub.Send(name, nullptr);
                std::vector<int> expected;
                for (const auto& entry : listed) {
                    expected.push_back(entry.second);
                }
                ASSERT_EQ(calls, expected) << nameCount << " names, step " << step;
            }
        }
    }
    EXPECT_EQ(token.use_count(), 1);
}

TEST(Event, AWalkKeepsItsHandlersWhileANestedSendGrowsTheTable) {
    struct Walk {
        CEvent hub;
        Recorder r;
        std::vector<CHashWrap> names;
        bool grown = false;
    } walk;
    for (int n = 0; n < 200; ++n) {
        walk.names.emplace_back(("Grow" + std::to_string(n)).c_str());
    }
    // A small plain callable, so the table runs a copy of it; it reads its capture after the table moved.
    Walk* w = &walk;
    walk.hub.Bind(kPing, [w](void*) {
        if (!w->grown) {
            w->grown = true;
            for (const CHashWrap& name : w->names) {
                w->hub.Bind(name, w->r.handler("grown"));
            }
            w->hub.Bind(kPing, w->r.handler("late"));
            // Applies every registration: the table and the ping list move under the outer walk.
            w->hub.Send(w->names.front(), nullptr);
        }
        w->r.calls.push_back("first");
        return false;
    });
    walk.hub.Bind(kPing, walk.r.handler("second"));
    walk.hub.Send(kPing, nullptr);
    EXPECT_EQ(walk.r.calls, (std::vector<std::string>{"grown", "first", "second"}));
    walk.r.calls.clear();
    walk.hub.Send(kPing, nullptr);
    EXPECT_EQ(walk.r.calls, (std::vector<std::string>{"first", "second", "late"}));
    EXPECT_EQ(walk.r.liveHandles(), 202);
}

} // namespace
