#include "Xellib/Source/System/FrameCapture.h"

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/DXGI.h"
#include "Xellib/Source/System/Singleton.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace Xellib {

namespace {

struct CaptureState {
    bool read = false;
    std::vector<FrameRange> frames;
    int presented = 0;
};

CaptureState& captureState() {
    return Singleton<CaptureState>::instance();
}

int number(const std::string& text, const std::string& part) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) {
        throw std::invalid_argument("\"" + part + "\" is not a frame number or range");
    }
    return std::stoi(text);
}

#ifdef _WIN32
// The back buffer through a staging copy; nothing is saved when any step fails.
void saveBackBuffer(IDXGISwapChain* swapChain, int frame) {
    ID3D11Texture2D* back = nullptr;
    if (FAILED(swapChain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back)))) {
        std::fprintf(stderr, "sabrelune: frame %d: no back buffer to capture\n", frame);
        return;
    }
    ID3D11Device* device = nullptr;
    back->GetDevice(&device);
    ID3D11DeviceContext* context = nullptr;
    device->GetImmediateContext(&context);
    D3D11_TEXTURE2D_DESC desc{};
    back->GetDesc(&desc);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    HRESULT hr = device->CreateTexture2D(&desc, nullptr, &staging);
    if (SUCCEEDED(hr)) {
        context->CopyResource(staging, back);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        hr = context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped);
        if (SUCCEEDED(hr)) {
            const bool bgra = desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM;
            const std::vector<std::uint8_t> rgba =
                tightOpaqueRgba(static_cast<const std::uint8_t*>(mapped.pData), desc.Width, desc.Height,
                                mapped.RowPitch, bgra);
            context->Unmap(staging, 0);
            const std::filesystem::path path = capturePath(frame);
            if (writePng(path, rgba, desc.Width, desc.Height)) {
                std::printf("Captured frame %d: %s\n", frame, path.string().c_str());
            } else {
                std::fprintf(stderr, "sabrelune: frame %d: cannot write %s\n", frame, path.string().c_str());
            }
        }
        staging->Release();
    }
    if (FAILED(hr)) {
        std::fprintf(stderr, "sabrelune: frame %d: reading the back buffer failed (0x%08lx)\n", frame,
                     static_cast<unsigned long>(hr));
    }
    context->Release();
    device->Release();
    back->Release();
}
#endif

} // namespace

std::vector<FrameRange> parseFrameList(const std::string& text) {
    std::vector<FrameRange> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string part = text.substr(at, comma - at);
        const std::size_t dash = part.find('-');
        FrameRange range;
        range.first = number(part.substr(0, dash), part);
        range.last = dash == std::string::npos ? range.first : number(part.substr(dash + 1), part);
        if (range.last < range.first) {
            throw std::invalid_argument("\"" + part + "\" ends before it starts");
        }
        out.push_back(range);
        at = comma + 1;
    }
    return out;
}

bool frameListed(const std::vector<FrameRange>& ranges, int frame) {
    for (const FrameRange& r : ranges) {
        if (frame >= r.first && frame <= r.last) {
            return true;
        }
    }
    return false;
}

std::vector<std::uint8_t> tightOpaqueRgba(const std::uint8_t* data, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t rowPitch, bool bgra) {
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data + std::size_t(y) * rowPitch;
        std::uint8_t* to = out.data() + std::size_t(y) * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            to[4 * x + 0] = row[4 * x + (bgra ? 2 : 0)];
            to[4 * x + 1] = row[4 * x + 1];
            to[4 * x + 2] = row[4 * x + (bgra ? 0 : 2)];
            to[4 * x + 3] = 255;
        }
    }
    return out;
}

bool writePng(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, std::uint32_t width,
              std::uint32_t height) {
    if (rgba.size() != std::size_t(width) * height * 4 || width == 0 || height == 0) {
        return false;
    }
    return stbi_write_png(path.string().c_str(), int(width), int(height), 4, rgba.data(), int(width) * 4) !=
           0;
}

std::filesystem::path capturePath(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "capture-%06d.png", frame);
    return name;
}

void captureBeforePresent(IDXGISwapChain* swapChain) {
    CaptureState& s = captureState();
    if (!s.read) {
        s.read = true;
        const char* list = std::getenv("SABRELUNE_CAPTURE");
        if (list == nullptr) {
            return;
        }
#ifdef _WIN32
        try {
            s.frames = parseFrameList(list);
        } catch (const std::invalid_argument& error) {
            std::fprintf(stderr, "sabrelune: SABRELUNE_CAPTURE: %s; no frame is captured\n", error.what());
        }
#else
        std::fprintf(stderr, "sabrelune: SABRELUNE_CAPTURE is set, but this program cannot capture frames: "
                             "its device keeps no pictures (the Windows program can)\n");
#endif
    }
    ++s.presented;
    if (s.frames.empty() || swapChain == nullptr || !frameListed(s.frames, s.presented)) {
        return;
    }
#ifdef _WIN32
    saveBackBuffer(swapChain, s.presented);
#endif
}

} // namespace Xellib
