#include "Xellib/Source/System/Event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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
    // Sent by name and through a sender's cache alike.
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
        std::map<std::uint32_t, CEventSendCache> caches;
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
                // Every other send goes through the name's cache, which must follow every change.
                calls.clear();
                if (random() % 2 == 0) {
                    hub.Send(name, nullptr);
                } else {
                    hub.Send(caches.try_emplace(name.GetHash(), name).first->second, nullptr);
                }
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

// Handlers small and plain enough for a cache to copy their calls: a pointer and a label.
struct CopiedCalls {
    std::vector<std::string> calls;

    CEventHandle* bind(CEvent& hub, const CHashWrap& name, const char* label, bool once = false) {
        CopiedCalls* self = this;
        return hub.Bind(name, [self, label, once](void*) {
            self->calls.push_back(label);
            return once;
        });
    }
};

// A cached send against a plain one where the first handler removes the second: a removal only
// queued leaves the walk alone, one applied by a nested send is skipped at once.
TEST(Event, ACachedSendSkipsWhatANestedSendRemovedAndKeepsWhatOnlyQueued) {
    struct Case {
        const char* label;
        bool nested;
        std::vector<std::string> first;
        std::vector<std::string> second;
    };
    const std::vector<Case> cases = {
        {"queued only", false, {"first", "second", "third"}, {"first", "third"}},
        {"applied by a nested send", true, {"first", "other", "third"}, {"first", "third"}},
    };
    struct Walk {
        CEvent hub;
        CopiedCalls record;
        CEventHandle* victim = nullptr;
        bool nested = false;
        bool removed = false;
    };
    for (const Case& c : cases) {
        for (const bool cached : {false, true}) {
            Walk walk;
            walk.nested = c.nested;
            Walk* w = &walk;
            walk.hub.Bind(kPing, [w](void*) {
                w->record.calls.push_back("first");
                if (!w->removed) {
                    w->removed = true;
                    w->hub.RemoveHandler(w->victim, kPing);
                    if (w->nested) {
                        w->hub.Send(kOther, nullptr);
                    }
                }
                return false;
            });
            walk.victim = walk.record.bind(walk.hub, kPing, "second");
            walk.record.bind(walk.hub, kPing, "third");
            walk.record.bind(walk.hub, kOther, "other");
            CEventSendCache cache(kPing);
            const auto send = [&] {
                walk.record.calls.clear();
                cached ? walk.hub.Send(cache, nullptr) : walk.hub.Send(kPing, nullptr);
                return walk.record.calls;
            };
            const std::string label = std::string(c.label) + (cached ? ", cached" : ", by name");
            EXPECT_EQ(send(), c.first) << label;
            EXPECT_EQ(send(), c.second) << label;
            EXPECT_EQ(send(), c.second) << label;
        }
    }
}

TEST(Event, ACacheServesSeveralHubsAndNeverAHubThatWentAway) {
    CopiedCalls record;
    CEventSendCache cache(kPing);
    CEvent other;
    record.bind(other, kPing, "other");
    record.bind(other, kPing, "other-second");
    std::optional<CEvent> hub;
    hub.emplace();
    // The first handler sends through the same cache to another hub in the middle of the walk.
    struct Relay {
        CopiedCalls* record;
        CEventSendCache* cache;
        CEvent* other;
    } relay{&record, &cache, &other};
    const Relay* r = &relay;
    hub->Bind(kPing, [r](void*) {
        r->record->calls.push_back("hub-first");
        r->other->Send(*r->cache, nullptr);
        return false;
    });
    record.bind(*hub, kPing, "hub-second");
    hub->Send(cache, nullptr);
    hub->Send(cache, nullptr);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"hub-first", "other", "other-second", "hub-second",
                                                      "hub-first", "other", "other-second", "hub-second"}));
    // A new hub in the same storage, its table changed as often, lists other handlers: a cache that
    // last served the old hub finds them.
    CEventSendCache reused(kPing);
    hub->Send(reused, nullptr);
    hub.reset();
    hub.emplace();
    record.bind(*hub, kPing, "new-hub");
    record.bind(*hub, kPing, "new-hub-second");
    record.calls.clear();
    hub->Send(reused, nullptr);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"new-hub", "new-hub-second"}));
    // A handler that asks to go goes, sent through a cache too.
    record.bind(*hub, kOther, "once", true);
    record.bind(*hub, kOther, "stays");
    CEventSendCache once(kOther);
    record.calls.clear();
    hub->Send(once, nullptr);
    hub->Send(once, nullptr);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"once", "stays", "stays"}));
}

} // namespace
