#pragma once

#include "Game/Presentation/ScreenBlood.h"
#include "PostEffect/ScreenMesh.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// One piece of a dew drop's trail: where it starts (relative to the drop), its edges and full run,
// and how far the drop has come along it (0 to 1).
struct DewSegment {
    Xellib::Vector4 left{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 right{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 direction{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 start{0.0f, 0.0f, 0.0f, 1.0f};
    float angle = 0.0f;
    float width = 1.0f;
    float length = 0.1f;
    float speed = 0.1f;
    float progress = 0.0f;
};

// The trail ribbon: two vertices per segment. Finished segments keep their shape; everything from the
// current segment on sits on the moving head. Drawing thread.
class CDewMesh : public CScreenMesh {
public:
    static constexpr std::size_t kMaxVertices = 256;

    explicit CDewMesh(std::uint32_t segments);

    void UpdateTrail(std::uint32_t index, const DewSegment& segment);
    // The vertex positions as last written.
    const std::array<std::array<float, 3>, kMaxVertices>& Positions() const { return _positions; }

private:
    std::array<std::array<float, 3>, kMaxVertices> _positions{};
};

// A drop of blood running down the screen, leaving a wandering trail of 32 segments; it moves only
// while it is drawn. Threads: as the screen-blood component; the segments belong to the drawing thread.
class CDewBloodComponent : public CScreenBloodComponent {
public:
    static constexpr const char* kClassName = "CDewBloodComponent";
    static constexpr std::uint32_t kSegments = 32;

    CDewBloodComponent();
    ~CDewBloodComponent() override;

    void ApplySetting(const CDewBloodSetting& setting);
    // Keeps the resolved time scale for the trail's step (the raw parameter is never set on blood).
    void update(float step) override;
    void draw(Xellib::Camera* camera, int layer, bool useSynced) override;
    void registerClassNames() override;
    const char* getClassName() const override { return kClassName; }

    const std::vector<DewSegment>& Segments() const { return _segments; }
    std::uint32_t CurrentSegment() const { return _current; }
    const CScreenMesh* Head() const { return _head.get(); }
    const CDewMesh* Trail() const { return _trail; }

private:
    void StartSegment(const DewSegment& previous);
    void Build();
    void Advance();

    CDewBloodSetting _own;
    std::vector<DewSegment> _segments;
    std::unique_ptr<CScreenMesh> _head;
    CDewMesh* _trail = nullptr;
    std::uint32_t _current = 0;
    std::atomic<float> _stepFactor{1.0f};
};

// One drop attempt at a rolled point of the screen (none near the centre). Update thread.
void SpawnDewBlood();
