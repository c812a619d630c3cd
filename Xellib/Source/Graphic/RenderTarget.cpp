#include "Xellib/Source/Graphic/RenderTarget.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/Graphic/TextureRecord.h"
#include "Xellib/Source/System/SafeRelease.h"

#include <stdexcept>
#include <unordered_map>

namespace Xellib {

namespace {

// Engine texture-format codes, grouped by channel layout in the order float, sint, snorm, typeless,
// uint, unorm. Only the codes the program passes and those known with them are listed.
const std::unordered_map<std::uint32_t, std::uint32_t>& formatMap() {
    static const std::unordered_map<std::uint32_t, std::uint32_t> kMap = {
        {62, 87},  {70, 71},  {165, 10}, {166, 14}, {167, 13}, {168, 9},  {169, 12},
        {170, 11}, {178, 35}, {191, 41}, {193, 2},  {202, 16}, {217, 28}, {235, 0},
    };
    return kMap;
}

} // namespace

ID3D11RenderTargetView* RenderTargetViews::current() const {
    if (viewCount > 1 && viewSelector == viewIndex && viewIndex < alternateViews.size()) {
        return alternateViews[viewIndex];
    }
    return view;
}

void RenderTargetViews::release() {
    safeRelease(view);
    for (ID3D11RenderTargetView*& alternate : alternateViews) {
        safeRelease(alternate);
    }
    *this = RenderTargetViews{};
}

std::uint32_t renderTargetFormat(std::uint32_t code) {
    const auto& map = formatMap();
    const auto found = map.find(code);
    if (found == map.end()) {
        throw std::out_of_range("invalid unordered_map<K, T> key");
    }
    return found->second;
}

RenderTarget::~RenderTarget() = default;
const char* RenderTarget::getClassName() const {
    return "RenderTarget";
}
void RenderTarget::setFormat(std::uint32_t) {}
void RenderTarget::setSize(std::uint32_t, std::uint32_t) {}
void RenderTarget::release() {}
std::int32_t RenderTarget::create() {
    return 0;
}

void RenderTarget::resize(std::uint32_t width, std::uint32_t height) {
    release();
    setSize(width, height);
    create();
}

void createColorView(RenderTargetViews& views, const TextureRecord& record, std::uint32_t format) {
    SwapChain* chain = getCurrentSwapChain();
    ID3D11Device* device = chain != nullptr ? chain->getDevice() : nullptr;
    ID3D11Resource* texture = record.secondResourceFlag != 0
                                  ? static_cast<ID3D11Resource*>(record.secondResource)
                                  : static_cast<ID3D11Resource*>(record.resource);
    if (device != nullptr && texture != nullptr) {
        const D3D11_RENDER_TARGET_VIEW_DESC desc{
            static_cast<DXGI_FORMAT>(format), D3D11_RTV_DIMENSION_TEXTURE2D, {0}};
        checkD3D(device->CreateRenderTargetView(texture, &desc, &views.view), "CreateRenderTargetView");
    }
    views.viewCount = 1;
}

} // namespace Xellib
