#pragma once
// Reference-counted interface objects of the headless Direct3D 11 / DXGI stand-in.

#ifdef _WIN32
// The real interface; what follows stands in for it elsewhere.
#include <unknwn.h>
#else

#include <atomic>

#include "Platform/Windows/WinTypes.h"

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// Interface identifiers; the values only need to differ from one another.
extern const IID IID_IUnknown;
extern const IID IID_ID3D11DeviceChild;
extern const IID IID_ID3D11Resource;
extern const IID IID_ID3D11Texture2D;
extern const IID IID_ID3D11Texture3D;
extern const IID IID_ID3D11View;
extern const IID IID_ID3D11RenderTargetView;
extern const IID IID_ID3D11DepthStencilView;
extern const IID IID_ID3D11ShaderResourceView;
extern const IID IID_ID3D11Device;
extern const IID IID_ID3D11DeviceContext;
extern const IID IID_ID3D11Buffer;
extern const IID IID_ID3D11BlendState;
extern const IID IID_ID3D11DepthStencilState;
extern const IID IID_ID3D11RasterizerState;
extern const IID IID_ID3D11SamplerState;
extern const IID IID_ID3D11VertexShader;
extern const IID IID_ID3D11PixelShader;
extern const IID IID_ID3D11ComputeShader;
extern const IID IID_ID3D11InputLayout;
extern const IID IID_IDXGIObject;
extern const IID IID_IDXGIFactory;
extern const IID IID_IDXGISwapChain;

// Objects start with one reference held by their creator; the last Release deletes them.
class IUnknown {
public:
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object);
    ULONG AddRef();
    ULONG Release();
    // Stand-in only: adds a reference unless the last one is already gone (the object is being
    // destroyed); lets a cache hand out shared objects safely across threads.
    bool tryAddRef();

protected:
    IUnknown();
    virtual ~IUnknown();
    // Whether this object answers the interface iid.
    virtual bool implements(REFIID iid) const;

private:
    std::atomic<ULONG> _references{1};
};

#endif // _WIN32
