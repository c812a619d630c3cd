#pragma once

#include "Xellib/Source/Font/FontUTF8.h"

namespace Xellib {
class Camera;
}

namespace Xellib::FontBackward {

// The older renderer placed in the world: with its 3D flag the text is scaled by the world matrix and
// the camera's lens and drawn with the 3D batcher; without it, it draws as CFontUTF8. Drawing thread.
class CFontUTF8_3D : public CFontUTF8 {
public:
    CFontUTF8_3D();
    ~CFontUTF8_3D() override;

    void print(const char* text, const FontDrawParam& record) override;
    void layoutLines(const char* text, const FontDrawParam& record) override;
    void layoutVertical(const char* text, const FontDrawParam& record) override;
    void layoutInBox(const char* text, const FontDrawParam& record) override;
    float scaleX() const override;
    float scaleY() const override;
    // The extent of the laid-out quads in the text's own space: left, top, right, bottom.
    void measure3D(const char* text, const FontDrawParam& record, float out[4]);

    void set3D(bool on) { _is3D = on ? 1 : 0; }
    bool is3D() const { return _is3D != 0; }

protected:
    void drawVertices(const float* vertices, std::int32_t count) override;

private:
    // With the 3D flag, the world matrix and the camera come from the record being drawn.
    void takePlacement(const FontDrawParam& record);
    float projectedScale() const;

    const Camera* _camera = nullptr;
    std::uint8_t _is3D = 0;
    std::uint8_t _companion = 0;
    float _world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float _scaleFactor = 1.0f;
};

} // namespace Xellib::FontBackward
