#include "Xellib/Source/DevTool/PerformanceTotal.h"

#include <algorithm>
#include <mutex>
#include <sstream>

#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Font/DrawContext.h"
#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/NumberFormat.h"
#include "Xellib/Source/System/SwapChainVideo.h"

namespace {

constexpr float kPixelsPerFrame = 800.0f; // one 60 Hz frame
constexpr float kFrameMilliseconds = 16.666666f;
constexpr std::int32_t kLineList = 2;
constexpr std::int32_t kTriangleStrip = 5;
constexpr std::int32_t kPositionColour = 1;
constexpr std::uint32_t kShader2D00 = static_cast<std::uint32_t>('2') | static_cast<std::uint32_t>('D') << 8 |
                                      static_cast<std::uint32_t>('0') << 16 |
                                      static_cast<std::uint32_t>('0') << 24;

struct Vertex {
    float position[3];
    float color[4];
};
static_assert(sizeof(Vertex) == 28);

using Colour = std::array<float, 4>;
constexpr Colour kWhite{1, 1, 1, 1};
constexpr Colour kYellow{1, 1, 0, 1};
constexpr Colour kGreen{0, 1, 0, 1};
constexpr Colour kCyan{0, 1, 1, 1};
constexpr Colour kRed{1, 0, 0, 1};

Vertex vertex(float x, float y, const float* color) {
    return {{2.0f * x / 1920.0f - 1.0f, 1.0f - 2.0f * y / 1080.0f, 0.0f},
            {color[0], color[1], color[2], color[3]}};
}

void outline(float x, float y, float w, float h, const float* color) {
    const Vertex v[8] = {vertex(x, y, color),         vertex(x + w, y, color),     vertex(x + w, y, color),
                         vertex(x + w, y + h, color), vertex(x + w, y + h, color), vertex(x, y + h, color),
                         vertex(x, y + h, color),     vertex(x, y, color)};
    Xellib::Render2D::getInstance()->draw(v, 8, kPositionColour, kLineList, kShader2D00);
}

void filled(float x, float y, float w, float h, const float* color) {
    const Vertex v[4] = {vertex(x, y, color), vertex(x + w, y, color), vertex(x, y + h, color),
                         vertex(x + w, y + h, color)};
    Xellib::Render2D::getInstance()->draw(v, 4, kPositionColour, kTriangleStrip, kShader2D00);
}

void line(float x0, float y0, float x1, float y1, const float* color) {
    const Vertex v[2] = {vertex(x0, y0, color), vertex(x1, y1, color)};
    Xellib::Render2D::getInstance()->draw(v, 2, kPositionColour, kLineList, kShader2D00);
}

float width(float milliseconds) {
    return milliseconds / kFrameMilliseconds * kPixelsPerFrame;
}

std::string number(float value, const char* format) {
    std::ostringstream out;
    out << parseFormatSpec(format) << value;
    return out.str();
}

float frameStep() {
    Xellib::SwapChainVideo* swapChain = Xellib::Hardware::getInstance()->getSwapChain();
    return swapChain ? swapChain->getFrameStep() : 1.0f;
}

// 30 with vertical sync at 30 frames a second; 60 otherwise (the pacing holds 60 with sync off).
float maxFps() {
    Xellib::SwapChainVideo* swapChain = Xellib::Hardware::getInstance()->getSwapChain();
    return (swapChain && swapChain->getPresentSelector() == 1) ? 30.0f : 60.0f;
}

void performanceLine(const std::string& text) {
    Xellib::DebugLog::getInstance().printPerformance(tsd::string(text.c_str()));
}

} // namespace

PerformanceTotal& PerformanceTotal::getInstance() {
    return Xellib::Singleton<PerformanceTotal>::instance();
}

PerformanceTotal::PerformanceTotal() {
    registerMarker({"", "root", {1.0f, 1.0f, 1.0f, 1.0f}});
}

PerformanceTotal::~PerformanceTotal() = default;

void PerformanceTotal::advance() {
    _frameSlot = 1 - _frameSlot;
    _frameSlots[_frameSlot] = 0;
}

void PerformanceTotal::start() {
    _frameStart = PerformanceCpu::now();
}

void PerformanceTotal::stop() {
    _frameSlots[_frameSlot] += PerformanceCpu::now() - _frameStart;
}

float PerformanceTotal::getMilliseconds() const {
    return static_cast<float>(static_cast<double>(_frameSlots[1 - _frameSlot]) / 1e9 * 1000.0);
}

void PerformanceTotal::nextFrame() {
    if (isDoubleBuffered())
        _current.store(1 - current(), std::memory_order_relaxed);
    advance();
    _cpu[current()].advance();
    _cmd.advance();
    _sync[current()].advance();
    _gpu.advance();
    std::shared_lock lock(_markersMutex);
    for (auto& [hash, marker] : _markers) {
        if (marker->doubleBuffered)
            marker->current.store(1 - marker->current.load(std::memory_order_relaxed),
                                  std::memory_order_relaxed);
        const int c = marker->current.load(std::memory_order_relaxed);
        marker->cpu[c].advance();
        marker->cmd.advance();
        marker->sync[c].advance();
        marker->gpu.advance();
    }
}

void PerformanceTotal::startFrame() {
    start();
}

PerformanceMarker* PerformanceTotal::find(const std::string& name) const {
    std::shared_lock lock(_markersMutex);
    const auto it = _markers.find(Xellib::hashName(name));
    return it == _markers.end() ? nullptr : it->second.get();
}

void PerformanceTotal::registerMarker(const MarkerRecord& record) {
    std::unique_lock lock(_markersMutex);
    const std::uint32_t hash = Xellib::hashName(record.name);
    if (_markers.count(hash))
        return;
    auto marker = std::make_unique<PerformanceMarker>();
    marker->name = record.name;
    std::copy(record.color, record.color + 4, marker->color);
    marker->doubleBuffered = isDoubleBuffered();
    PerformanceMarker* created = marker.get();
    _markers.emplace(hash, std::move(marker));
    if (!record.parent.empty()) {
        const auto parent = _markers.find(Xellib::hashName(record.parent));
        if (parent != _markers.end() && parent->second.get() != created)
            parent->second->children.push_back(created);
    }
}

bool PerformanceTotal::hasMarker(const std::string& name) const {
    return find(name) != nullptr;
}

void PerformanceTotal::beginMarker(const std::string& name) {
    if (PerformanceMarker* marker = find(name))
        marker->cpu[marker->current.load(std::memory_order_relaxed)].start();
}

void PerformanceTotal::endMarker(const std::string& name) {
    if (PerformanceMarker* marker = find(name))
        marker->cpu[marker->current.load(std::memory_order_relaxed)].stop();
}

void PerformanceTotal::beginDrawMarker(const std::string& name) {
    if (PerformanceMarker* marker = find(name)) {
        marker->cmd.start();
        marker->gpu.start();
    }
}

void PerformanceTotal::endDrawMarker(const std::string& name) {
    if (PerformanceMarker* marker = find(name)) {
        marker->cmd.stop();
        marker->gpu.stop();
    }
}

float PerformanceTotal::markerCpuMilliseconds(const std::string& name) const {
    const PerformanceMarker* marker = find(name);
    if (!marker)
        return 0.0f;
    const int c = marker->current.load(std::memory_order_relaxed);
    return marker->cpu[marker->doubleBuffered ? 1 - c : c].getMilliseconds();
}

float PerformanceTotal::markerCmdMilliseconds(const std::string& name) const {
    const PerformanceMarker* marker = find(name);
    return marker ? marker->cmd.getMilliseconds() : 0.0f;
}

float PerformanceTotal::markerGpuMilliseconds(const std::string& name) const {
    const PerformanceMarker* marker = find(name);
    return marker ? marker->gpu.getMilliseconds() : 0.0f;
}

void PerformanceTotal::draw() {
    if (_dumpRequested.exchange(0, std::memory_order_relaxed))
        dump();
    if (isVisible())
        drawDisplay();
}

void PerformanceTotal::drawDisplay() {
    const float x = _origin[0];
    const float y = _origin[1];
    const float frame = getMilliseconds();
    const float cpu = _cpu[completed()].getMilliseconds();
    const float cmd = _cmd.getMilliseconds();
    const float sync = _sync[completed()].getMilliseconds();
    const float gpu = _gpu.getMilliseconds();
    const float fps = frame > 0.0f ? 60.0f / (frame * 0.06f) : 60.0f;

    if (Xellib::Font::isAnyFontSetLoaded()) {
        Xellib::Font::DrawContext context;
        Xellib::Font::DrawParam param;
        Xellib::Font::findFontSet(param, _fontSetName.c_str());
        const auto text = [&](const std::string& value, float tx, float ty, float scale) {
            param.position[0] = tx;
            param.position[1] = ty;
            param.scale[0] = param.scale[1] = scale;
            context.drawText(value.c_str(), -1, param);
        };
        text("FPS " + number(fps, "02.1") + " (max " + number(maxFps(), "02.1") + ")" + " SPEED " +
                 number(frameStep(), "03.2"),
             x, y, 0.8f);
        text("CPU " + number(cpu, "02.2"), x, y + 32, 0.6f);
        text("CMD " + number(cmd, "02.2"), x, y + 48, 0.6f);
        text("SYNC" + number(sync, "02.2"), x, y + 64, 0.6f);
        text("GPU " + number(gpu, "02.2"), x, y + 80, 0.6f);

        if (const PerformanceMarker* focus = find(_focusName)) {
            float column = x + 80;
            for (const PerformanceMarker* child : focus->children) {
                const int c = child->current.load(std::memory_order_relaxed);
                const int done = child->doubleBuffered ? 1 - c : c;
                text(child->name, column + 16, y + 104, 0.6f);
                text("CPU " + number(child->cpu[done].getMilliseconds(), "02.2"), column + 16, y + 120, 0.5f);
                text("CMD " + number(child->cmd.getMilliseconds(), "02.2"), column + 16, y + 136, 0.5f);
                text("SYNC" + number(child->sync[done].getMilliseconds(), "02.2"), column + 16, y + 152,
                     0.5f);
                text("GPU " + number(child->gpu.getMilliseconds(), "02.2"), column + 16, y + 168, 0.5f);
                column += 128;
            }
        }
    }

    const float bx = x + 80;
    outline(bx, y + 32, width(frame), 64, kWhite.data());
    outline(bx, y + 32, width(cpu), 16, kYellow.data());
    const float cmdX = isDoubleBuffered() ? bx : bx + width(cpu);
    outline(cmdX, y + 48, width(cmd), 16, kGreen.data());
    const float syncX = std::max(bx + width(cpu), cmdX + width(cmd));
    outline(syncX, y + 64, width(sync), 16, kCyan.data());
    outline(bx, y + 80, width(gpu), 16, kRed.data());

    if (const PerformanceMarker* focus = find(_focusName)) {
        float rows[4] = {bx, cmdX, syncX, bx};
        float column = bx;
        for (const PerformanceMarker* child : focus->children) {
            const int c = child->current.load(std::memory_order_relaxed);
            const int done = child->doubleBuffered ? 1 - c : c;
            const float widths[4] = {
                width(child->cpu[done].getMilliseconds()), width(child->cmd.getMilliseconds()),
                width(child->sync[done].getMilliseconds()), width(child->gpu.getMilliseconds())};
            for (int r = 0; r < 4; ++r) {
                filled(rows[r], y + 32 + 16.0f * r, widths[r], 16, child->color);
                rows[r] += widths[r];
            }
            filled(column, y + 104, 16, 16, child->color);
            column += 128;
        }
    }

    line(bx + 800, y + 32, bx + 800, y + 96, kRed.data());
    line(bx + 1600, y + 32, bx + 1600, y + 96, kRed.data());
}

void PerformanceTotal::dumpChildren(const PerformanceMarker& marker, int level, int column) {
    for (const PerformanceMarker* child : marker.children) {
        const int c = child->current.load(std::memory_order_relaxed);
        const PerformanceBase* timers[4] = {&child->cpu[c], &child->cmd, &child->sync[c], &child->gpu};
        std::string prefix;
        for (int i = 0; i < level; ++i)
            prefix += ",,";
        performanceLine(prefix + "+" + child->name + " ," +
                        std::to_string(timers[column]->getMilliseconds()));
        dumpChildren(*child, level + 1, column);
    }
}

void PerformanceTotal::dump() {
    const auto fixed = [](float value) { return number(value, "08.4"); };
    const float figures[4] = {_cpu[completed()].getMilliseconds(), _cmd.getMilliseconds(),
                              _sync[completed()].getMilliseconds(), _gpu.getMilliseconds()};
    const char* headers[4] = {",,+CPU ,", ",,+CMD ,", ",,+SYNC ,", ",,+GPU ,"};
    performanceLine("----- BEGIN OUTPUT PERFORMANCE");
    performanceLine("+FRAME ," + fixed(getMilliseconds()));
    const PerformanceMarker* root = find("root");
    for (int column = 0; column < 4; ++column) {
        performanceLine(headers[column] + fixed(figures[column]));
        if (root) {
            std::shared_lock lock(_markersMutex);
            dumpChildren(*root, 2, column);
        }
    }
    performanceLine("----- END OUTPUT PERFORMANCE");
}
