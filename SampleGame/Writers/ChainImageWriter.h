/*
 * Lays out a fixed-size header followed by two tables of variable length. build() first reserves
 * the whole header as zeros, then patches the counts and parameter sets into it, and finally
 * appends the links and constraints, noting each table's offset in the header just before its
 * first record. The public fields are plain input: indexes and kinds are written as given, without
 * being checked against the chains.
 */
#pragma once

#include "SampleGame/Writers/ByteWriter.h"
#include "Xellib/Source/System/HashName.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

// Builds soft-body chain images: the header with its four parameter sets, the link table (chain by
// chain) and the constraint table. The counts are written from the chains unless a test overrides them
// to damage the image.
class ChainImageWriter {
public:
    enum Field : std::size_t {
        kSwitchedOffAt = 2,
        kParticleCountAt = 8,
        kConstraintCountAt = 12,
        kChainCountAt = 16,
        kLinkTableAt = 20,
        kConstraintTableAt = 24,
        kLinkCountsAt = 28,
        // 156 bytes of leading fields and four sets of 432 bytes make 1884, which is also where
        // the link table starts.
        kHeaderBytes = 156 + 4 * 432,
    };
    // Takes 28 bytes in the image: the kind, two bytes left zero, then six floats.
    struct ConstraintParam {
        std::int16_t kind = 0;
        std::array<float, 6> p{};
    };
    struct Category {
        float mass = 1.0f;
        float gravityScale = 0.0f;
        float velocityKeep = 0.0f;
        float goalStiffness = 0.0f;
        std::uint8_t reducedGravity = 0;
        std::uint8_t followAnchor = 0;
        std::array<ConstraintParam, 3> constraints{};
    };
    // Takes 432 bytes: 12 of leading fields, four categories of 104, three axis bytes and the
    // group.
    struct ParamSet {
        std::int16_t kind = 1;
        std::int16_t referenceSwitch = -1;
        std::uint32_t referenceJoint = 0;
        std::array<Category, 4> categories{};
        std::array<std::uint8_t, 3> axisFree{1, 1, 1};
        std::int8_t group = 0;
    };
    struct Link {
        std::string joint;
        std::uint8_t pinned = 0;
        std::uint8_t category2 = 0;
        std::uint8_t category3 = 0;
        std::uint8_t shared = 0;
        std::int16_t set = 0;
    };
    struct Constraint {
        std::int16_t chainA = 0, linkA = 0, chainB = 0, linkB = 0;
        std::uint8_t forceCategory3 = 0;
        std::int16_t set = 0;
        std::int16_t type = 0;
    };

    std::array<ParamSet, 4> sets{};
    std::vector<std::vector<Link>> chains;
    std::vector<Constraint> constraints;
    std::uint8_t switchedOff = 0;

    // Every category of set s gets the same constraint parameters for type t.
    void constraintParams(int s, int t, const ConstraintParam& param) {
        // s must be 0 to 3 and t 0 to 2; neither is checked.
        for (Category& c : sets[s].categories) {
            c.constraints[t] = param;
        }
    }

    std::vector<std::uint8_t> build() const {
        ByteWriter w;
        // Patching works only on bytes that already exist, so the header has to be reserved before
        // anything is filled in. Fields that are not patched stay zero.
        w.zeros(kHeaderBytes);
        std::uint32_t particles = 0;
        for (const auto& chain : chains) {
            // Each link counts as one particle: chains of 3 and 2 links give 5.
            particles += static_cast<std::uint32_t>(chain.size());
        }
        w.patchU8(kSwitchedOffAt, switchedOff);
        w.patchU32(kParticleCountAt, particles);
        w.patchU32(kConstraintCountAt, static_cast<std::uint32_t>(constraints.size()));
        w.patchU32(kChainCountAt, static_cast<std::uint32_t>(chains.size()));
        // The header holds 32 link counts, from 28 up to 156; one more would overwrite the start
        // of the first parameter set.
        for (std::size_t k = 0; k < chains.size() && k < 32; ++k) {
            w.patchU32(kLinkCountsAt + 4 * k, static_cast<std::uint32_t>(chains[k].size()));
        }
        for (std::size_t s = 0; s < 4; ++s) {
            const std::size_t at = 156 + 432 * s;
            const ParamSet& set = sets[s];
            w.patchU16(at, static_cast<std::uint16_t>(set.kind));
            w.patchU16(at + 4, static_cast<std::uint16_t>(set.referenceSwitch));
            w.patchU32(at + 8, set.referenceJoint);
            for (std::size_t c = 0; c < 4; ++c) {
                // Category 1 of set 0, for example, starts at 156 + 12 + 104 = 272.
                const std::size_t b = at + 12 + 104 * c;
                const Category& cat = set.categories[c];
                patchF32(w, b, cat.mass);
                patchF32(w, b + 4, cat.gravityScale);
                patchF32(w, b + 8, cat.velocityKeep);
                patchF32(w, b + 12, cat.goalStiffness);
                w.patchU8(b + 16, cat.reducedGravity);
                w.patchU8(b + 17, cat.followAnchor);
                for (std::size_t t = 0; t < 3; ++t) {
                    // The three constraint blocks start 20 bytes into the category and fill it
                    // exactly: 20 + 3 * 28 = 104.
                    const std::size_t cp = b + 20 + 28 * t;
                    w.patchU16(cp, static_cast<std::uint16_t>(cat.constraints[t].kind));
                    for (std::size_t k = 0; k < 6; ++k) {
                        patchF32(w, cp + 4 + 4 * k, cat.constraints[t].p[k]);
                    }
                }
            }
            for (std::size_t a = 0; a < 3; ++a) {
                w.patchU8(at + 428 + a, set.axisFree[a]);
            }
            w.patchU8(at + 431, static_cast<std::uint8_t>(set.group));
        }
        // The current size is the offset of the first link, so this must be read before any link
        // is appended.
        w.patchU32(kLinkTableAt, static_cast<std::uint32_t>(w.size()));
        for (const auto& chain : chains) {
            for (const Link& l : chain) {
                // Only the hash of the joint name is stored. A link record is 12 bytes, closed by
                // a zero 16-bit field.
                w.u32(Xellib::hashName(l.joint.c_str()));
                w.u8(l.pinned);
                w.u8(l.category2);
                w.u8(l.category3);
                w.u8(l.shared);
                w.i16(l.set);
                w.i16(0);
            }
        }
        // Equals 1884 plus 12 bytes per link, and is set even when there are no constraints.
        w.patchU32(kConstraintTableAt, static_cast<std::uint32_t>(w.size()));
        for (const Constraint& c : constraints) {
            w.i16(c.chainA);
            w.i16(c.linkA);
            w.i16(c.chainB);
            w.i16(c.linkB);
            w.u8(c.forceCategory3);
            // Fills up after the single byte, so that set starts at byte 12 of a 16-byte record.
            w.zeros(3);
            w.i16(c.set);
            w.i16(c.type);
        }
        return w.bytes();
    }

private:
    static void patchF32(ByteWriter& w, std::size_t at, float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        w.patchU32(at, bits);
    }
};

} // namespace TestSupport
