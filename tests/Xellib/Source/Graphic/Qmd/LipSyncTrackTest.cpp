/*
 * Plays lip sync clips built in memory and checks which event codes reach the listener, when a
 * clip ends, and how damaged data is handled. A writer produces the binary image, Mouth points a
 * track at it, and the tests select a clip by name hash and advance it in seconds. The
 * expectations rest on 60 event ticks per second.
 */
#include "Xellib/Source/Graphic/Qmd/LipSyncTrack.h"

#include "SampleGame/Writers/LipSyncWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using TestSupport::LipSyncWriter;

namespace {

struct Listener {
    std::string codes;
    // The callback is a plain function with a user pointer, hence static. Appending each code
    // makes the string show both the order and the number of calls.
    static void record(std::uint8_t code, void* user) { static_cast<Listener*>(user)->codes += char(code); }
};

// A track over data, as the face component holds one: the data pointer lives in its owner.
struct Mouth {
    // The track receives the address of the current pointer, not of the data, so a test can take
    // the data away later by clearing that pointer. Because the members point at one another, a
    // Mouth must stay where it was built; a copy would still refer to the original.
    explicit Mouth(std::vector<std::uint8_t> bytes) : image(std::move(bytes)) {
        data.image = image.data();
        data.size = static_cast<std::uint32_t>(image.size());
        current = &data;
        track.setDataPlace(&current);
        track.setCallback(&Listener::record, &heard);
    }
    std::vector<std::uint8_t> image;
    Xellib::LipSyncData data;
    const Xellib::LipSyncData* current = nullptr;
    Xellib::LipSyncTrack track;
    Listener heard;
};

std::vector<std::uint8_t> lines() {
    return LipSyncWriter()
        .clip("hello")
        .event(0, 'a')
        .event(10, 'i')
        .event(20, 'u')
        .clip("bye")
        .event(5, 'e')
        .event(5, 'o')
        .clip("silent")
        .build();
}

} // namespace

TEST(LipSyncTrack, FiresEventsPassedSinceTheLastCall) {
    Mouth m(lines());
    m.track.selectClip(Xellib::hashName("hello"));
    EXPECT_EQ(m.track.getClip(), 0);
    // 0.25 s is 15 ticks, which passes the event at 10 but not the one at 20. The event at tick 0
    // is not reported, as it lies at the start and not after it.
    m.track.advance(0.25f);
    EXPECT_EQ(m.heard.codes, "i");
    EXPECT_EQ(m.track.getClip(), 0);
    // Now at tick 30, past the last event at 20: the clip is dropped and the elapsed time returns
    // to zero, so a further call stays silent.
    m.track.advance(0.25f);
    EXPECT_EQ(m.heard.codes, "iu");
    EXPECT_EQ(m.track.getClip(), -1);
    EXPECT_EQ(m.track.getElapsed(), 0.0f);
    m.track.advance(0.25f);
    EXPECT_EQ(m.heard.codes, "iu");

    m.heard.codes.clear();
    m.track.selectClip(Xellib::hashName("hello"));
    m.track.advance(0.5f);
    EXPECT_EQ(m.heard.codes, "iu");
    EXPECT_EQ(m.track.getClip(), -1);

    // Events on the same tick fire together, in order; one at the call's end tick fires once.
    m.heard.codes.clear();
    m.track.selectClip(Xellib::hashName("bye"));
    EXPECT_EQ(m.track.getClip(), 1);
    // This lands exactly on tick 5. Both events fire, yet the clip stays selected, since it ends
    // only once time has gone beyond its last event.
    m.track.advance(5.0f / 60.0f);
    EXPECT_EQ(m.heard.codes, "eo");
    EXPECT_EQ(m.track.getClip(), 1);
    m.track.advance(1.0f / 60.0f);
    EXPECT_EQ(m.heard.codes, "eo");
    EXPECT_EQ(m.track.getClip(), -1);
}

TEST(LipSyncTrack, IdleWithoutAClipDataOrListener) {
    Mouth m(lines());
    m.track.selectClip(Xellib::hashName("nobody"));
    EXPECT_EQ(m.track.getClip(), -1);
    m.track.advance(1.0f);
    EXPECT_EQ(m.track.getElapsed(), 0.0f);
    // A clip with no events ends at once.
    m.track.selectClip(Xellib::hashName("silent"));
    EXPECT_EQ(m.track.getClip(), 2);
    m.track.advance(0.1f);
    EXPECT_EQ(m.track.getClip(), -1);
    EXPECT_EQ(m.heard.codes, "");
    m.track.selectClip(Xellib::hashName("hello"));
    // The data vanishes after a clip was chosen. Advancing then fires nothing and leaves the
    // selection as it was.
    m.current = nullptr;
    m.track.advance(1.0f);
    EXPECT_EQ(m.track.getClip(), 0);
    EXPECT_EQ(m.heard.codes, "");
}

TEST(LipSyncTrack, CorruptDataIsRefusedWithoutReadingOutside) {
    LipSyncWriter::Offsets at;
    const auto good = lines();
    // The offsets come from a one-clip image but are used to patch the three-clip one, so the clip
    // table must start at the same place in both.
    LipSyncWriter().clip("x").event(1, 'a').build(&at);
    const auto patched = [&](std::size_t offset, std::uint32_t value) {
        // Each case starts from a fresh copy, so it differs from the good image in a single field.
        auto image = good;
        std::memcpy(image.data() + offset, &value, 4);
        return image;
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> image;
    } cases[] = {
        {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)},
        {"cut in the name table", std::vector<std::uint8_t>(good.begin(), good.end() - 2)},
        {"clip count too large", patched(8, 1000)},
        {"clip table outside", patched(16, 0xFFFFFFF0)},
        {"event table outside", patched(20, 0xFFFFFF00)},
        {"name table outside", patched(24, 0x7FFFFFFF)},
        {"negative event count", patched(at.clips + 4, 0xFFFFFFFF)},
        {"events past the table", patched(at.clips, 0x10000000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The check returns null for acceptance and something non-null for refusal, the reverse of
        // a success flag.
        EXPECT_NE(Xellib::LipSyncData::check(c.image.data(), c.image.size()), nullptr);
        // Played anyway, the track stays inside the image and ends the clip.
        Mouth m(c.image);
        m.track.selectClip(Xellib::hashName("hello"));
        m.track.advance(0.5f);
        // This holds both when the damaged image yields no such clip and when the clip was
        // selected and then ended.
        EXPECT_EQ(m.track.getClip(), -1);
    }
    EXPECT_EQ(Xellib::LipSyncData::check(good.data(), good.size()), nullptr);
}
