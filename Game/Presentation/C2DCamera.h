#pragma once

#include <memory>
#include <vector>

// The UI's 2D camera. Least form: the draw layers it was registered for, in order; the camera
// component comes with the UI framework. Update thread.
class C2DCamera {
public:
    static std::unique_ptr<C2DCamera> Create() { return std::make_unique<C2DCamera>(); }
    void addLayer(int layer) { _layers.push_back(layer); }
    const std::vector<int>& layers() const { return _layers; }

private:
    std::vector<int> _layers;
};
