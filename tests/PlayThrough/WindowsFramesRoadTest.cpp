// The first chapter's road played twice, by the Linux program (whose stand-in device records what was
// drawn) and by the Windows program on a real Direct3D 11 device under Wine (which saves the frames as
// pictures): the texts the Linux device drew on the title, the main menu and the result screen are
// where the pictures show glyphs. Run through tests/windows/frames.sh, which names the Windows program in
// SABRELUNE_WINDOWS_PROGRAM; skipped without it.
#include "SampleGame/SampleRoads.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace {

using namespace Road;

// Frames of the road: the title, the main menu, the result screen.
constexpr int kTitleFrame = 800;
constexpr int kMenuFrame = 1000;
constexpr int kResultFrame = 2150;
constexpr int kFrames[] = {kTitleFrame, kMenuFrame, kResultFrame};
// The device's reference pixels, and the pictures' size: small, so the software renderer is quick.
constexpr float kReferenceWidth = 1920.0f;
constexpr int kWidth = 640;
constexpr int kHeight = 360;
// A line of text in reference pixels below its top, and how many of a box's pixels must be bright.
constexpr float kLineHeight = 36.0f;
constexpr int kGlyphPixels = 6;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool bright(int x, int y) const {
        const std::uint8_t* p = rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x);
        return std::max({p[0], p[1], p[2]}) > 64;
    }
    // Bright pixels in the box of reference pixels (clipped to the picture); marks the box's pixels in
    // the mask when given.
    int brightIn(float left, float top, float right, float bottom, std::vector<bool>* mask = nullptr) const {
        const float scale = static_cast<float>(width) / kReferenceWidth;
        const int x0 = std::max(0, static_cast<int>(left * scale));
        const int x1 = std::min(width - 1, static_cast<int>(right * scale));
        const int y0 = std::max(0, static_cast<int>(top * scale));
        const int y1 = std::min(height - 1, static_cast<int>(bottom * scale));
        int count = 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                count += bright(x, y) ? 1 : 0;
                if (mask != nullptr) {
                    (*mask)[static_cast<std::size_t>(y) * width + x] = true;
                }
            }
        }
        return count;
    }
};

bool readPicture(const std::filesystem::path& path, Picture& out) {
    int channels = 0;
    stbi_uc* data = stbi_load(path.string().c_str(), &out.width, &out.height, &channels, 3);
    if (data == nullptr) {
        return false;
    }
    out.rgb.assign(data, data + static_cast<std::size_t>(out.width) * out.height * 3);
    stbi_image_free(data);
    return true;
}

// Plays the road with the Windows program under Wine on a virtual display, saving the frames.
int playUnderWine(const std::filesystem::path& folder, const std::string& program, int maxFrames) {
    std::ofstream(folder / "GameData" / "Config.ini")
        << "[System]\r\nWindowWidth=" << kWidth << "\r\nWindowHeight=" << kHeight << "\r\n";
    std::string frames;
    for (const int frame : kFrames) {
        frames += (frames.empty() ? "" : ",") + std::to_string(frame);
    }
    const std::string command =
        "cd '" + folder.string() + "' && SABRELUNE_INPUT=" + TestSupport::kFirstChapterRoad +
        " SABRELUNE_MAX_FRAMES=" + std::to_string(maxFrames) + " SABRELUNE_CAPTURE=" + frames +
        " xvfb-run -a -s '-screen 0 1920x1080x24' wine '" + program + "' > out.txt 2>&1";
    return std::system(command.c_str());
}

TEST(WindowsFramesRoad, TheTextsTheLinuxDeviceDrewShowAsGlyphsInTheWindowsPictures) {
    const char* program = std::getenv("SABRELUNE_WINDOWS_PROGRAM");
    if (program == nullptr) {
        GTEST_SKIP() << "SABRELUNE_WINDOWS_PROGRAM names no Windows program (tests/windows/frames.sh does)";
    }
    const int maxFrames = kResultFrame + 2;

    // The run is a process of its own: its looker hands each drawn text over as a note
    // "<frame> <scene> <x> <right> <y> <alpha> <text>".
    GameFolder linuxFolder;
    const RunReport linuxRun =
        playInProcess(linuxFolder.root, TestSupport::kFirstChapterRoad, maxFrames, {[](const Look& look) {
                          if (look.screen == nullptr ||
                              std::count(std::begin(kFrames), std::end(kFrames), look.frame) == 0) {
                              return;
                          }
                          for (const ShownText& text : look.screen->texts()) {
                              std::ostringstream note;
                              note << look.frame << ' ' << look.sceneName << ' ' << text.x << ' '
                                   << text.right << ' ' << text.y << ' ' << text.alpha << ' ' << text.text;
                              look.note(note.str());
                          }
                      }});
    ASSERT_TRUE(endedInOrder(linuxRun)) << tail(linuxRun.log);
    std::map<int, std::vector<ShownText>> drawn;
    std::map<int, std::string> scenes;
    for (const std::string& line : linuxRun.notes) {
        std::istringstream in(line);
        int frame = 0;
        ShownText text;
        std::string scene;
        if (in >> frame >> scene >> text.x >> text.right >> text.y >> text.alpha) {
            std::getline(in >> std::ws, text.text);
            drawn[frame].push_back(text);
            scenes[frame] = scene;
        }
    }
    EXPECT_EQ(scenes[kTitleFrame], "title");
    EXPECT_EQ(scenes[kMenuFrame], "menu");
    EXPECT_EQ(scenes[kResultFrame], "result");

    GameFolder windows;
    const int status = playUnderWine(windows.root, program, maxFrames);
    ASSERT_EQ(status, 0) << readFile(windows.root / "out.txt");

    for (const int frame : kFrames) {
        SCOPED_TRACE("frame " + std::to_string(frame) + " (" + scenes[frame] + ")");
        Picture picture;
        char name[32];
        std::snprintf(name, sizeof name, "capture-%06d.png", frame);
        ASSERT_TRUE(readPicture(windows.root / name, picture)) << readFile(windows.root / "out.txt");
        ASSERT_EQ(picture.width, kWidth);
        ASSERT_EQ(picture.height, kHeight);
        int seen = 0;
        std::vector<bool> inText(static_cast<std::size_t>(kWidth) * kHeight, false);
        for (const ShownText& text : drawn[frame]) {
            if (text.alpha <= 0.0f || text.text.find_first_not_of(' ') == std::string::npos) {
                continue;
            }
            ++seen;
            const int bright = picture.brightIn(text.x, text.y, text.right, text.y + kLineHeight, &inText);
            EXPECT_GE(bright, kGlyphPixels) << "no glyphs where the Linux device drew \"" << text.text
                                            << "\" (" << text.x << "-" << text.right << ", " << text.y << ")";
        }
        EXPECT_GT(seen, 0) << "the Linux device drew no text on this frame";
        // The glyphs are those texts: nothing bright lies outside their boxes (the sample's screens draw
        // nothing else a player could see on these frames).
        int outside = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                outside += picture.bright(x, y) && !inText[static_cast<std::size_t>(y) * kWidth + x] ? 1 : 0;
            }
        }
        EXPECT_EQ(outside, 0) << "bright pixels outside the boxes of the texts the Linux device drew";
    }
}

} // namespace
