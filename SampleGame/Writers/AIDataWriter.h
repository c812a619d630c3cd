#pragma once

#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// The condition and action ids the sample's AI data uses.
namespace AIId {
inline constexpr std::int32_t kLevelWithTarget = 1;
inline constexpr std::int32_t kAboveOrBelowTarget = 2;
inline constexpr std::int32_t kHealthPercentIn = 3;
inline constexpr std::int32_t kTargetDistanceIn = 13;
inline constexpr std::int32_t kTimeInBehaviourIn = 14;
inline constexpr std::int32_t kOutOfAirBreakFall = 19;
inline constexpr std::int32_t kTargetThePlayer = 3;
inline constexpr std::int32_t kJumpToPoint = 7;
inline constexpr std::int32_t kWalkNearTarget = 10;
inline constexpr std::int32_t kFirstListedAction = 12;
inline constexpr std::int32_t kBackAway = 86;
// A time bound no behaviour reaches.
inline constexpr std::int32_t kForever = 1 << 30;
} // namespace AIId

// Builds the five entries of an AI data pack ("ai_list", "ai_info", "ai_summon", "ai_wander",
// "ai_personal") and adds them to a data pack. Start conditions default to condition 0 (always),
// transition conditions to -1 (never).
struct AIDataWriter {
    struct Condition {
        std::int32_t id = 0;
        std::int32_t a = 0;
        std::int32_t b = 0;
    };
    struct Transition {
        std::array<Condition, 3> conditions{Condition{-1}, Condition{-1}, Condition{-1}};
        std::int32_t next = -1;
    };
    struct Behaviour {
        std::int32_t key = 0;
        std::int32_t id = 0;
        std::int32_t interrupt = 0;
        std::int32_t action = 0;
        std::array<std::int32_t, 5> parameters{};
        std::array<Condition, 4> start{};
        std::array<Transition, 3> transitions{};
    };
    struct Summon {
        std::int32_t id = -1;
        std::int32_t first = 0;
        std::int32_t second = 0;
        std::int32_t count = 0;
    };
    struct Wander {
        std::int32_t id = -1;
        std::int32_t shortestWait = 0;
        std::int32_t waitBound = 0;
        float shortestWalk = 0.0f;
        float longestWalk = 0.0f;
        std::int32_t walkOnPercent = 0;
    };

    // A behaviour keyed keyBase + id: only the first (id 1) is chosen by its start conditions, the others
    // are entered by transitions.
    static Behaviour step(std::int32_t id, std::int32_t action, std::array<std::int32_t, 5> parameters,
                          std::int32_t keyBase) {
        Behaviour made;
        made.key = keyBase + id;
        made.id = id;
        made.action = action;
        made.parameters = parameters;
        if (id != 1) {
            made.start[0] = Condition{-1};
        }
        return made;
    }
    // A transition to `next` once all the conditions given hold (none: at once).
    static Transition when(std::int32_t next, const std::vector<Condition>& conditions) {
        Transition made;
        for (std::size_t i = 0; i < made.conditions.size(); ++i) {
            made.conditions[i] = i < conditions.size() ? conditions[i] : Condition{0};
        }
        made.next = next;
        return made;
    }

    // A step (keyed 300 + id) whose first transition goes to `next` once the conditions hold.
    static Behaviour stepThen(std::int32_t id, std::int32_t action, std::array<std::int32_t, 5> parameters,
                              std::int32_t next, const std::vector<Condition>& conditions) {
        Behaviour made = step(id, action, parameters, 300);
        made.transitions[0] = when(next, conditions);
        return made;
    }

    std::vector<std::string> listedActions; // up to 60; the rest stay empty
    std::vector<Behaviour> behaviours;
    std::array<Summon, 9> summons{};
    std::array<Wander, 9> wanders{};
    float personalRadius = 1.0f;
    std::vector<std::string> appearNames;
    // Damage knobs: a count word other than the number of records.
    std::int32_t countOverride = -2;

    std::vector<std::uint8_t> list() const {
        ByteWriter w;
        for (std::size_t k = 0; k < 60; ++k) {
            name(w, k < listedActions.size() ? listedActions[k] : std::string());
        }
        return w.bytes();
    }
    std::vector<std::uint8_t> info() const {
        ByteWriter w;
        w.i32(countOverride != -2 ? countOverride : std::int32_t(behaviours.size()));
        for (const Behaviour& b : behaviours) {
            w.i32(b.key);
            w.i32(b.id);
            w.i32(0);
            w.i32(b.interrupt);
            w.i32(b.action);
            for (std::int32_t p : b.parameters) {
                w.i32(p);
            }
            for (const Condition& c : b.start) {
                condition(w, c);
            }
            for (const Transition& t : b.transitions) {
                for (const Condition& c : t.conditions) {
                    condition(w, c);
                }
                w.i32(t.next);
            }
        }
        return w.bytes();
    }
    std::vector<std::uint8_t> summon() const {
        ByteWriter w;
        for (const Summon& s : summons) {
            w.i32(s.id);
            w.i32(s.first);
            w.i32(s.second);
            w.i32(s.count);
        }
        return w.bytes();
    }
    std::vector<std::uint8_t> wander() const {
        ByteWriter w;
        for (const Wander& s : wanders) {
            w.i32(s.id);
            w.i32(s.shortestWait);
            w.i32(s.waitBound);
            w.zeros(8);
            w.f32(s.shortestWalk);
            w.f32(s.longestWalk);
            w.i32(s.walkOnPercent);
        }
        return w.bytes();
    }
    std::vector<std::uint8_t> personal() const {
        ByteWriter w;
        w.f32(personalRadius);
        for (const std::string& n : appearNames) {
            name(w, n);
        }
        return w.bytes();
    }

    // Adds the five entries; a name listed in `without` is left out.
    DataPackWriter& addTo(DataPackWriter& pack, const std::string& without = {}) const {
        const std::pair<const char*, std::vector<std::uint8_t>> entries[] = {{"ai_list", list()},
                                                                             {"ai_info", info()},
                                                                             {"ai_summon", summon()},
                                                                             {"ai_wander", wander()},
                                                                             {"ai_personal", personal()}};
        for (const auto& [entry, bytes] : entries) {
            if (entry != without) {
                pack.add(entry, "bin", bytes);
            }
        }
        return pack;
    }
    std::vector<std::uint8_t> pack(const std::string& without = {}) const {
        DataPackWriter pack;
        addTo(pack, without);
        return pack.build();
    }

private:
    static void name(ByteWriter& w, const std::string& text) {
        const std::size_t at = w.size();
        w.raw(text.substr(0, 31));
        w.zeros(32 - (w.size() - at));
    }
    static void condition(ByteWriter& w, const Condition& c) {
        w.i32(c.id);
        w.i32(c.a);
        w.i32(c.b);
    }
};

} // namespace TestSupport
