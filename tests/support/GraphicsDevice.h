#pragma once
// A stand-in device and immediate context made current through a small swap chain, for graphics tests that
// need no window. The graphics singletons (constants, render state, shaders, input layouts) start afresh
// and are reset again before the device goes.

#include <memory>

class ID3D11Device;
class ID3D11DeviceContext;

namespace TestSupport {

class GraphicsDevice {
public:
    GraphicsDevice();
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    ID3D11Device* device() const;
    ID3D11DeviceContext* context() const;

private:
    class Chain;
    std::unique_ptr<Chain> _chain;
};

// Destroys the constant engine, render state, shader registry and input-layout cache singletons.
void resetGraphicsSingletons();

} // namespace TestSupport
