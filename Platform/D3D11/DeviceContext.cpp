#include "Platform/D3D11/D3D11.h"

#include <array>
#include <atomic>
#include <cstring>

#include "Platform/D3D11/ContextRecords.h"
#include "Platform/D3D11/Format.h"

namespace {

ID3D11Texture2D::Subresource* targetOf(ID3D11View* view, UINT mipSlice, DXGI_FORMAT* format) {
    ID3D11Texture2D* texture = nullptr;
    if (view->resource()->QueryInterface(IID_ID3D11Texture2D, reinterpret_cast<void**>(&texture)) < 0) {
        return nullptr;
    }
    texture->Release(); // the view keeps it alive
    *format = texture->desc().Format;
    auto& subresources = texture->subresources();
    return mipSlice < subresources.size() ? &subresources[mipSlice] : nullptr;
}

} // namespace

namespace {
std::atomic<bool> g_contextsRecord{true};
} // namespace

void Platform::D3D11::setContextsRecord(bool on) {
    g_contextsRecord.store(on, std::memory_order_relaxed);
}

bool Platform::D3D11::contextsRecord() {
    return g_contextsRecord.load(std::memory_order_relaxed);
}

ID3D11DeviceContext::ID3D11DeviceContext(ID3D11Device* device)
    : ID3D11DeviceChild(device), _recording(Platform::D3D11::contextsRecord()) {}

ID3D11DeviceContext::~ID3D11DeviceContext() {
    unbindTargets();
    unbindPipeline();
}

bool ID3D11DeviceContext::implements(REFIID iid) const {
    return iid == IID_ID3D11DeviceContext || ID3D11DeviceChild::implements(iid);
}

void ID3D11DeviceContext::ClearRenderTargetView(ID3D11RenderTargetView* view, const float color[4]) {
    if (_recording) {
        log(D3D11Call::Kind::ClearRenderTargetView, {view}, {});
    }
    if (view == nullptr || color == nullptr) {
        return;
    }
    DXGI_FORMAT textureFormat = DXGI_FORMAT_UNKNOWN;
    auto* s = targetOf(view, view->desc().Texture2D.MipSlice, &textureFormat);
    if (s == nullptr) {
        return;
    }
    std::uint8_t texel[16] = {};
    if (!Platform::D3D11::encodeColor(view->desc().Format, color, texel)) {
        return;
    }
    s->fill(texel);
}

void ID3D11DeviceContext::ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, float depth,
                                                std::uint8_t stencil) {
    if (_recording) {
        log(D3D11Call::Kind::ClearDepthStencilView, {view}, {flags, stencil});
    }
    if (view == nullptr) {
        return;
    }
    DXGI_FORMAT textureFormat = DXGI_FORMAT_UNKNOWN;
    auto* s = targetOf(view, view->desc().Texture2D.MipSlice, &textureFormat);
    if (s == nullptr) {
        return;
    }
    const bool clearDepth = (flags & D3D11_CLEAR_DEPTH) != 0;
    const bool clearStencil =
        (flags & D3D11_CLEAR_STENCIL) != 0 && view->desc().Format == DXGI_FORMAT_D24_UNORM_S8_UINT;
    const DXGI_FORMAT format = view->desc().Format;
    const bool whole = format == DXGI_FORMAT_D32_FLOAT ? clearDepth : clearDepth && clearStencil;
    if (whole || s->pendingTexel() != nullptr) {
        // Every texel ends up alike: record one.
        std::uint8_t texel[4] = {};
        if (!whole) {
            std::memcpy(texel, s->pendingTexel(), sizeof texel);
        }
        Platform::D3D11::encodeDepthStencil(format, clearDepth, depth, clearStencil, stencil, texel);
        s->fill(texel);
        return;
    }
    auto& bytes = s->bytes();
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        Platform::D3D11::encodeDepthStencil(format, clearDepth, depth, clearStencil, stencil,
                                            bytes.data() + at);
    }
}

void ID3D11DeviceContext::unbindTargets() {
    for (auto* view : _renderTargets) {
        if (view != nullptr) {
            view->Release();
        }
    }
    _renderTargets.clear();
    if (_depthStencil != nullptr) {
        _depthStencil->Release();
        _depthStencil = nullptr;
    }
}

void ID3D11DeviceContext::OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views,
                                             ID3D11DepthStencilView* depth) {
    if (count > D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT) {
        return;
    }
    if (D3D11Call* call = logged(D3D11Call::Kind::OMSetRenderTargets)) {
        if (views != nullptr) {
            call->objects.assign(views, views + count);
        }
        call->objects.push_back(depth);
        call->values.assign({count});
    }
    // Take the new references first: the same view may be bound again.
    std::array<ID3D11RenderTargetView*, D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT> next{};
    for (UINT i = 0; i < count; ++i) {
        next[i] = views != nullptr ? views[i] : nullptr;
        if (next[i] != nullptr) {
            next[i]->AddRef();
        }
    }
    if (depth != nullptr) {
        depth->AddRef();
    }
    unbindTargets();
    _renderTargets.assign(next.begin(), next.begin() + count);
    _depthStencil = depth;
}

void ID3D11DeviceContext::OMGetRenderTargets(UINT count, ID3D11RenderTargetView** views,
                                             ID3D11DepthStencilView** depth) {
    if (views != nullptr) {
        for (UINT i = 0; i < count; ++i) {
            views[i] = i < _renderTargets.size() ? _renderTargets[i] : nullptr;
            if (views[i] != nullptr) {
                views[i]->AddRef();
            }
        }
    }
    if (depth != nullptr) {
        *depth = _depthStencil;
        if (_depthStencil != nullptr) {
            _depthStencil->AddRef();
        }
    }
}

void ID3D11DeviceContext::RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) {
    if (count > D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE ||
        (count > 0 && viewports == nullptr)) {
        return;
    }
    _viewports.assign(viewports, viewports + count);
    if (_recording) {
        log(D3D11Call::Kind::RSSetViewports, {}, {count});
    }
}

void ID3D11DeviceContext::RSGetViewports(UINT* count, D3D11_VIEWPORT* viewports) {
    if (count == nullptr) {
        return;
    }
    if (viewports == nullptr) {
        *count = static_cast<UINT>(_viewports.size());
        return;
    }
    const UINT n = std::min<UINT>(*count, static_cast<UINT>(_viewports.size()));
    std::copy(_viewports.begin(), _viewports.begin() + n, viewports);
    *count = n;
}

void ID3D11DeviceContext::RSSetScissorRects(UINT count, const D3D11_RECT* rects) {
    if (count > D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE || (count > 0 && rects == nullptr)) {
        return;
    }
    _scissorRects.assign(rects, rects + count);
    if (_recording) {
        log(D3D11Call::Kind::RSSetScissorRects, {}, {count});
    }
}

void ID3D11DeviceContext::RSGetScissorRects(UINT* count, D3D11_RECT* rects) {
    if (count == nullptr) {
        return;
    }
    if (rects == nullptr) {
        *count = static_cast<UINT>(_scissorRects.size());
        return;
    }
    const UINT n = std::min<UINT>(*count, static_cast<UINT>(_scissorRects.size()));
    std::copy(_scissorRects.begin(), _scissorRects.begin() + n, rects);
    *count = n;
}

void ID3D11DeviceContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) {
    _topology = topology;
    if (_recording) {
        log(D3D11Call::Kind::IASetPrimitiveTopology, {}, {topology});
    }
}

void ID3D11DeviceContext::Draw(UINT vertexCount, UINT startVertex) {
    record(D3D11DrawRecord::Kind::Draw, vertexCount, 1, startVertex, 0, 0);
}

void ID3D11DeviceContext::DrawInstanced(UINT vertexCount, UINT instanceCount, UINT startVertex,
                                        UINT startInstance) {
    record(D3D11DrawRecord::Kind::DrawInstanced, vertexCount, instanceCount, startVertex, 0, startInstance);
}

void ID3D11DeviceContext::DrawIndexed(UINT indexCount, UINT startIndex, INT baseVertex) {
    record(D3D11DrawRecord::Kind::DrawIndexed, indexCount, 1, startIndex, baseVertex, 0);
}

void ID3D11DeviceContext::DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT startIndex,
                                               INT baseVertex, UINT startInstance) {
    record(D3D11DrawRecord::Kind::DrawIndexedInstanced, indexCount, instanceCount, startIndex, baseVertex,
           startInstance);
}

void ID3D11DeviceContext::ClearState() {
    if (_recording) {
        log(D3D11Call::Kind::ClearState, {}, {});
    }
    unbindTargets();
    unbindPipeline();
    _viewports.clear();
    _scissorRects.clear();
    _topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    ++_clearStateCount;
}
