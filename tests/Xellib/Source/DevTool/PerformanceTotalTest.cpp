#include "Xellib/Source/DevTool/PerformanceTotal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/Testing.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/SwapChainVideo.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/DisplayEnvironment.h"
#include "tests/support/FontSets.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/TempDir.h"

namespace {

namespace D = Platform::D3D11::Testing;

// Captures the text debug log's performance channel, without the time prefix.
class PerformanceLog {
public:
    PerformanceLog() : _old(std::cout.rdbuf(_text.rdbuf())) {
        Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelPerformance);
    }
    ~PerformanceLog() {
        std::cout.rdbuf(_old);
        Xellib::DebugLog::getInstance().setChannels(0);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(_text.str());
        for (std::string line; std::getline(in, line);) {
            const std::size_t at = line.find(" : ");
            result.push_back(at == std::string::npos ? line : line.substr(at + 3));
        }
        return result;
    }

private:
    std::ostringstream _text;
    std::streambuf* _old;
};

// One GPU frame: the draw pass from clock start to clock end.
void gpuFrame(PerformanceGpu& gpu, std::uint64_t start, std::uint64_t end) {
    gpu.advance();
    D::setGpuClock(start);
    gpu.start();
    D::setGpuClock(end);
    gpu.stop();
}

TEST(PerformanceGpu, ReadsTheQuerySetOfTwoFramesAgo) {
    TestSupport::DisplayEnvironment env;
    Xellib::Hardware::getInstance()->getSwapChain()->initialize();
    D::setGpuFrequency(1'000'000);
    PerformanceGpu gpu;
    EXPECT_EQ(gpu.getMilliseconds(), 0.0f);
    gpuFrame(gpu, 1000, 4000); // 3 ms
    gpuFrame(gpu, 5000, 5500);
    EXPECT_EQ(gpu.getMilliseconds(), 0.0f); // the set two frames back was never issued
    gpuFrame(gpu, 9000, 10000);
    EXPECT_FLOAT_EQ(gpu.getMilliseconds(), 3.0f);
    gpuFrame(gpu, 20000, 22000);
    EXPECT_FLOAT_EQ(gpu.getMilliseconds(), 0.5f);

    D::setQueryDataReady(false);
    EXPECT_EQ(gpu.getMilliseconds(), 0.0f);
    D::setQueryDataReady(true);
    D::setGpuDisjoint(true);
    gpuFrame(gpu, 0, 1000);
    gpuFrame(gpu, 0, 1000);
    gpuFrame(gpu, 0, 1000);
    EXPECT_EQ(gpu.getMilliseconds(), 0.0f);
    Xellib::Hardware::getInstance()->getSwapChain()->shutdown();
}

TEST(PerformanceGpu, WithoutADeviceMeasuresNothing) {
    PerformanceGpu gpu;
    gpu.start();
    gpu.stop();
    gpu.advance();
    gpu.advance();
    EXPECT_EQ(gpu.getMilliseconds(), 0.0f);
}

TEST(PerformanceTotal, MarkersRegisterOnceUnderKnownParents) {
    PerformanceTotal& meter = PerformanceTotal::getInstance();
    EXPECT_TRUE(meter.hasMarker("root"));
    meter.registerMarker({"", "root", {1, 0, 0, 1}});
    meter.registerMarker({"root", "A", {1, 0, 0, 1}});
    meter.registerMarker({"root", "A", {0, 1, 0, 1}});
    meter.registerMarker({"A", "B", {0, 0, 1, 1}});
    meter.registerMarker({"nowhere", "C", {0, 0, 1, 1}});
    EXPECT_TRUE(meter.hasMarker("C")); // measured, but neither drawn nor dumped

    meter.beginMarker("C");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    meter.endMarker("C");
    meter.beginMarker("unknown");
    meter.endMarker("unknown");
    meter.nextFrame(); // not double-buffered: the figures are cleared for the next frame
    EXPECT_EQ(meter.markerCpuMilliseconds("C"), 0.0f);
    meter.beginMarker("C");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    meter.endScope("C");
    EXPECT_GE(meter.markerCpuMilliseconds("C"), 2.0f);

    PerformanceLog log;
    meter.requestDump();
    meter.draw();
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "----- BEGIN OUTPUT PERFORMANCE");
    EXPECT_EQ(lines[1].rfind("+FRAME ,", 0), 0u);
    EXPECT_EQ(lines[2], ",,+CPU ,000.0000");
    EXPECT_EQ(lines[3], ",,,,+A ,0.000000");
    EXPECT_EQ(lines[4], ",,,,,,+B ,0.000000");
    EXPECT_EQ(lines[5], ",,+CMD ,000.0000");
    EXPECT_EQ(lines[8], ",,+SYNC ,000.0000");
    EXPECT_EQ(lines[11], ",,+GPU ,000.0000");
    EXPECT_EQ(lines[14], "----- END OUTPUT PERFORMANCE");
    meter.draw(); // the request is used up
    EXPECT_EQ(log.lines().size(), 15u);
}

TEST(PerformanceTotal, DoubleBufferKeepsLastFramesFigures) {
    PerformanceTotal& meter = PerformanceTotal::getInstance();
    meter.setDoubleBuffered(true);
    meter.registerMarker({"root", "D", {1, 1, 1, 1}});
    meter.nextFrame();
    meter.cpu().start();
    meter.beginMarker("D");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    meter.endMarker("D");
    meter.cpu().stop();
    EXPECT_EQ(meter.cpuMilliseconds(), 0.0f); // still being written
    meter.nextFrame();
    EXPECT_GE(meter.cpuMilliseconds(), 2.0f);
    EXPECT_GE(meter.markerCpuMilliseconds("D"), 2.0f);
}

TEST(PerformanceTotal, DisplayDrawsTextsBarsAndChildren) {
    PerformanceTotal& meter = PerformanceTotal::getInstance();
    meter.registerMarker({"root", "E_motion", {0, 1, 0, 1}});
    meter.registerMarker({"root", "E_colMove", {1, 1, 0, 1}});
    TestSupport::TempDir dir(true);
    TestSupport::GraphicsDevice gpu;
    TestSupport::FontSets fonts;
    TestSupport::registerFontShaders();
    ASSERT_TRUE(fonts.add("XelDebug", TestSupport::asciiFont()));
    meter.draw(); // hidden: nothing
    EXPECT_TRUE(TestSupport::batchDraws(gpu.context()).empty());

    meter.setVisible(true);
    meter.draw();
    // 5 bars, 2 children x (4 rows + legend square), 2 frame marks.
    std::vector<TestSupport::BatchDraw> draws = TestSupport::batchDraws(gpu.context());
    // The texts are drawn with the font's shaders.
    std::erase_if(draws, [](const TestSupport::BatchDraw& d) { return d.stride == 36; });
    EXPECT_EQ(draws.size(), 5u + 2 * 5 + 2);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().count, 2u);
    EXPECT_EQ(draws.back().stride, 28u);
    EXPECT_EQ(draws.back().topology, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);

    const std::vector<std::string> texts = TestSupport::drawnTexts(gpu.context());
    ASSERT_GE(texts.size(), 5u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "FPS 60.0 (max 60.0) SPEED 1.00"); // no frame yet: 60
    EXPECT_EQ(texts[1], "CPU 0.00");
    EXPECT_EQ(texts[3], "SYNC0.00");
    EXPECT_EQ(texts[5], "E_motion");
    EXPECT_EQ(texts.size(), 5u + 2 * 5) << ::testing::PrintToString(texts);
}

} // namespace
