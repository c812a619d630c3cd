#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class ID3D11DeviceContext;
class ID3D11RenderTargetView;
class ID3D11ShaderResourceView;

// Headless stand-in for the post-effect kit: it keeps what it is given and records every call in order,
// with its arguments, for tests to read. The values it reads back are set by tests. On a real device
// (the Windows program) applying the effects copies the input colour into the output, so the frame
// passes through as it would with no kit at all.
namespace PPFX {

class CPfxMemoryAllocator {
public:
    virtual ~CPfxMemoryAllocator() = default;
    virtual void* AllocMemory(std::size_t size, const char* sourceFile, int line) = 0;
    virtual void FreeMemory(void* block) = 0;
};

void SetMemoryAllocator(CPfxMemoryAllocator* allocator);
CPfxMemoryAllocator* GetMemoryAllocator();

struct PfxInitDesc {
    std::int32_t renderWidth = 1280;
    std::int32_t renderHeight = 720;
    std::int32_t targetWidth = 1280;
    std::int32_t targetHeight = 720;
    std::int32_t workSize = 0;
    std::int32_t apertureShape = 0;
    std::int32_t sharedTargets = 0;
};
PfxInitDesc GetDefaultInitDesc();

struct PfxDeviceDesc {
    ID3D11DeviceContext* context = nullptr;
    std::int32_t reserved0 = 0;
    void* reserved1 = nullptr;
    std::int32_t queueDepth = 0;
    std::int32_t bufferCount = 0;
};

// Zero-filled colour-space record the colour adjustments take.
struct PfxColorSpace {
    float primaries[8] = {};
};

// One recorded call: its name, numeric arguments in order (pointers as their address) and, for
// texture calls, the view handed over.
struct PfxCall {
    std::string name;
    std::vector<double> args;
};

class IPfxContext_Dx11 {
public:
    virtual ~IPfxContext_Dx11() = default;

    // Forgets the test access when it is the last context made.
    void Release();

    void Initialize(const PfxDeviceDesc& device, std::int32_t a, std::int32_t b, std::uint32_t flags,
                    const PfxInitDesc& init) {
        _device = device;
        _init = init;
        Record("Initialize", a, b, flags, init.renderWidth, init.renderHeight, init.workSize,
               init.apertureShape);
    }

    // Records a setter by name; the kit keeps the arguments of its setters and nothing else matters here.
    template <typename... A> void Set(const char* name, A... args) {
        Keep(args...);
        Record(name, args...);
    }

    void InitializeAutoExposure(std::int32_t view, float middleGray, float exposure) {
        Record("InitializeAutoExposure", view, middleGray, exposure);
    }
    void ApplyEffects(std::uint32_t flags) {
        Record("ApplyEffects", flags);
        PassThrough();
    }
    float GetAutoExposureAdjustedApi(std::int32_t view) {
        Record("GetAutoExposureAdjustedApi", view);
        return adjustedExposure;
    }
    float GetAutoFocusDistance(std::int32_t view) {
        Record("GetAutoFocusDistance", view);
        return autoFocusDistance;
    }
    // After a lens set-up: the aperture value the kit derived (f-number or diameter).
    float GetApertureValue() {
        Record("GetApertureValue");
        return apertureValue;
    }

    const PfxDeviceDesc& device() const { return _device; }
    const PfxInitDesc& initDesc() const { return _init; }

    // Read-backs, set by tests.
    float adjustedExposure = 1.0f;
    float autoFocusDistance = 0.0f;
    float apertureValue = 0.0f;

    std::vector<PfxCall> calls;

private:
    template <typename T> static double ToArg(T value) {
        if constexpr (std::is_null_pointer_v<T>) {
            return 0.0;
        } else if constexpr (std::is_pointer_v<T>) {
            return static_cast<double>(reinterpret_cast<std::uintptr_t>(value));
        } else {
            return static_cast<double>(value);
        }
    }
    template <typename... A> void Record(const char* name, A... args) {
        calls.push_back(PfxCall{name, {ToArg(args)...}});
    }
    // The output view (SetOutput) and the input colour (SetInputColor), the only views handed over first.
    template <typename First, typename... A> void Keep(First first, A...) {
        if constexpr (std::is_same_v<First, ID3D11RenderTargetView*>) {
            _output = first;
        } else if constexpr (std::is_same_v<First, ID3D11ShaderResourceView*>) {
            _inputColor = first;
        }
    }
    void Keep() {}
    void PassThrough();

    ID3D11RenderTargetView* _output = nullptr;
    ID3D11ShaderResourceView* _inputColor = nullptr;
    bool _toldCannotPass = false;

    PfxDeviceDesc _device;
    PfxInitDesc _init;
};

namespace IPfxContext {
IPfxContext_Dx11* Instantiate();
}

} // namespace PPFX

// Test access: the last context made and the number made so far.
namespace PPFX::Testing {
IPfxContext_Dx11* lastContext();
std::int32_t instantiated();
void reset();
} // namespace PPFX::Testing
