// Built for Windows and run under Wine: every shader the sample data carries as byte code is created on a
// real Direct3D 11 device, each vertex shader with an input layout of the game's vertex formats for the
// inputs its signature names. Also checks the container checksum against the system compiler's output.
// Usage: ShaderCreation.exe <game folder>; prints one line per failure, exit status 1 when any.
#include "SampleGame/Writers/ShaderBytecodeWriter.h"

#include <d3d11.h>
#include <d3dcompiler.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

int g_failures = 0;

void fail(const std::string& what) {
    std::printf("FAIL %s\n", what.c_str());
    ++g_failures;
}

std::vector<std::uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t u32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t v = 0;
    if (at + 4 <= bytes.size()) {
        std::memcpy(&v, bytes.data() + at, 4);
    }
    return v;
}

struct Blob {
    std::string name;
    bool vertex;
    std::vector<std::uint8_t> bytes;
};

bool isContainer(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() > 32 && std::memcmp(bytes.data(), "DXBC", 4) == 0;
}

// The entries of a catalogue (a data pack whose head block lists offsets, sizes and names).
void readCatalogue(const std::string& path, bool vertex, std::vector<Blob>& out) {
    const std::vector<std::uint8_t> pack = readAll(path);
    const std::uint32_t blocks = u32(pack, 4);
    std::size_t head = 0;
    for (std::uint32_t i = 0; i < blocks; ++i) {
        if (u32(pack, 12 + 4 * (2 * blocks + i)) == 0) {
            head = u32(pack, 12 + 4 * i);
            break;
        }
    }
    const std::uint32_t n = u32(pack, head + 4);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t offset = u32(pack, head + 20 + 4 * i);
        const std::uint32_t size = u32(pack, head + 20 + 4 * (n + i));
        const std::uint32_t name = u32(pack, head + 20 + 4 * (2 * n + i));
        if (offset == 0 || head + offset + size > pack.size()) {
            continue;
        }
        Blob blob{reinterpret_cast<const char*>(pack.data() + head + name), vertex,
                  std::vector<std::uint8_t>(pack.begin() + std::ptrdiff_t(head + offset),
                                            pack.begin() + std::ptrdiff_t(head + offset + size))};
        if (isContainer(blob.bytes)) {
            out.push_back(std::move(blob));
        }
    }
}

void readEffects(const std::string& path, std::vector<Blob>& out) {
    const std::vector<std::uint8_t> file = readAll(path);
    const std::uint32_t n = u32(file, 8);
    const std::uint32_t table = u32(file, 12);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t r = table + 32 * i;
        const std::uint32_t kind = u32(file, r + 4);
        const std::uint32_t offset = u32(file, r + 12);
        const std::uint32_t size = u32(file, r + 16);
        if (kind > 1 || offset + size > file.size()) {
            continue;
        }
        Blob blob{"effect " + std::to_string(i), kind == 0,
                  std::vector<std::uint8_t>(file.begin() + offset, file.begin() + offset + size)};
        if (isContainer(blob.bytes)) {
            out.push_back(std::move(blob));
        }
    }
}

// The game's vertex element formats by semantic.
DXGI_FORMAT formatOf(const std::string& semantic) {
    if (semantic == "POSITION" || semantic == "NORMAL" || semantic == "TANGENT" || semantic == "BINORMAL") {
        return DXGI_FORMAT_R32G32B32_FLOAT;
    }
    if (semantic == "BONEWEIGHT") {
        return DXGI_FORMAT_R8G8B8A8_UNORM;
    }
    if (semantic == "BONEINDICES") {
        return DXGI_FORMAT_R8G8B8A8_UINT;
    }
    if (semantic == "TEXCOORD") {
        return DXGI_FORMAT_R32G32_FLOAT;
    }
    return DXGI_FORMAT_R32G32B32A32_FLOAT; // COLOR, INSTANCE
}

ID3D11InputLayout* makeLayout(ID3D11Device* device, const Blob& blob) {
    // The input signature: count, then 24-byte elements whose first word is the name's offset.
    const std::size_t chunks = u32(blob.bytes, 28);
    std::size_t isgn = 0;
    for (std::size_t i = 0; i < chunks; ++i) {
        const std::size_t at = u32(blob.bytes, 32 + 4 * i);
        if (std::memcmp(blob.bytes.data() + at, "ISGN", 4) == 0) {
            isgn = at + 8;
        }
    }
    if (isgn == 0) {
        fail(blob.name + ": no input signature");
        return nullptr;
    }
    std::vector<D3D11_INPUT_ELEMENT_DESC> elements;
    std::vector<std::string> names;
    const std::uint32_t n = u32(blob.bytes, isgn);
    names.reserve(n);
    UINT vertexOffset = 0;
    UINT instanceOffset = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t e = isgn + 8 + 24 * i;
        names.emplace_back(reinterpret_cast<const char*>(blob.bytes.data() + isgn + u32(blob.bytes, e)));
        const bool instance = names.back() == "INSTANCE";
        D3D11_INPUT_ELEMENT_DESC d{};
        d.SemanticName = names.back().c_str();
        d.SemanticIndex = u32(blob.bytes, e + 4);
        d.Format = formatOf(names.back());
        d.InputSlot = instance ? 1 : 0;
        d.AlignedByteOffset = instance ? instanceOffset : vertexOffset;
        d.InputSlotClass = instance ? D3D11_INPUT_PER_INSTANCE_DATA : D3D11_INPUT_PER_VERTEX_DATA;
        d.InstanceDataStepRate = instance ? 1 : 0;
        (instance ? instanceOffset : vertexOffset) += d.Format == DXGI_FORMAT_R32G32B32_FLOAT      ? 12
                                                      : d.Format == DXGI_FORMAT_R32G32_FLOAT       ? 8
                                                      : d.Format == DXGI_FORMAT_R32G32B32A32_FLOAT ? 16
                                                                                                   : 4;
        elements.push_back(d);
    }
    ID3D11InputLayout* layout = nullptr;
    const HRESULT hr = device->CreateInputLayout(elements.data(), UINT(elements.size()), blob.bytes.data(),
                                                 blob.bytes.size(), &layout);
    if (FAILED(hr)) {
        fail(blob.name + ": CreateInputLayout " + std::to_string(unsigned(hr)));
        return nullptr;
    }
    return layout;
}

// Draws with the sample's own pairs on a 64x64 target and reads pixels back: what each shader does with
// its constants, vertices and texture, not only that the runtime takes it.
class DrawCheck {
public:
    DrawCheck(ID3D11Device* device, const std::vector<Blob>& blobs) : _device(device), _blobs(blobs) {
        device->GetImmediateContext(&_context);
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = desc.Height = kSize;
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.BindFlags = D3D11_BIND_RENDER_TARGET;
        device->CreateTexture2D(&desc, nullptr, &_target);
        device->CreateRenderTargetView(_target, nullptr, &_view);
        desc.BindFlags = 0;
        desc.Usage = D3D11_USAGE_STAGING;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        device->CreateTexture2D(&desc, nullptr, &_staging);
        D3D11_SAMPLER_DESC sampler{};
        sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        sampler.MaxLOD = D3D11_FLOAT32_MAX;
        device->CreateSamplerState(&sampler, &_sampler);
        D3D11_RASTERIZER_DESC raster{};
        raster.FillMode = D3D11_FILL_SOLID;
        raster.CullMode = D3D11_CULL_NONE;
        raster.DepthClipEnable = TRUE;
        device->CreateRasterizerState(&raster, &_raster);
    }
    ~DrawCheck() {
        for (IUnknown* u :
             std::initializer_list<IUnknown*>{_raster, _sampler, _staging, _view, _target, _context}) {
            if (u != nullptr) {
                u->Release();
            }
        }
    }

    struct Pass {
        std::string stem;
        std::vector<float> vertices;               // a strip of four
        std::vector<std::vector<float>> constants; // by slot; empty: none bound
        std::uint32_t texel = 0xffffffffu;         // RGBA of the 1x1 texture on slot 0
    };
    // Clears to black, draws, and returns the pixel at (x, y) as RGBA.
    std::uint32_t draw(const Pass& pass, int x, int y) {
        const Blob* vs = find(pass.stem + "_vv.cso");
        const Blob* ps = find(pass.stem + "_p.cso");
        if (vs == nullptr || ps == nullptr) {
            fail(pass.stem + ": no byte code to draw with");
            return 0;
        }
        ID3D11VertexShader* v = nullptr;
        ID3D11PixelShader* p = nullptr;
        _device->CreateVertexShader(vs->bytes.data(), vs->bytes.size(), nullptr, &v);
        _device->CreatePixelShader(ps->bytes.data(), ps->bytes.size(), nullptr, &p);
        ID3D11InputLayout* layout = makeLayout(_device, *vs);
        const UINT stride = UINT(pass.vertices.size() / 4 * sizeof(float));
        ID3D11Buffer* vb = buffer(D3D11_BIND_VERTEX_BUFFER, pass.vertices);
        std::vector<ID3D11Buffer*> constants;
        for (std::size_t slot = 0; slot < pass.constants.size(); ++slot) {
            constants.push_back(pass.constants[slot].empty()
                                    ? nullptr
                                    : buffer(D3D11_BIND_CONSTANT_BUFFER, pass.constants[slot]));
        }
        ID3D11Texture2D* texture = nullptr;
        ID3D11ShaderResourceView* srv = nullptr;
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = desc.Height = desc.MipLevels = desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        D3D11_SUBRESOURCE_DATA data{&pass.texel, 4, 4};
        _device->CreateTexture2D(&desc, &data, &texture);
        _device->CreateShaderResourceView(texture, nullptr, &srv);

        const float black[4] = {0, 0, 0, 0};
        _context->ClearRenderTargetView(_view, black);
        _context->OMSetRenderTargets(1, &_view, nullptr);
        const D3D11_VIEWPORT viewport{0, 0, float(kSize), float(kSize), 0, 1};
        _context->RSSetViewports(1, &viewport);
        _context->RSSetState(_raster);
        _context->IASetInputLayout(layout);
        const UINT offset = 0;
        _context->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        _context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        _context->VSSetShader(v, nullptr, 0);
        _context->PSSetShader(p, nullptr, 0);
        if (!constants.empty()) {
            _context->VSSetConstantBuffers(0, UINT(constants.size()), constants.data());
            _context->PSSetConstantBuffers(0, UINT(constants.size()), constants.data());
        }
        _context->PSSetShaderResources(0, 1, &srv);
        _context->PSSetSamplers(0, 1, &_sampler);
        _context->Draw(4, 0);
        _context->CopyResource(_staging, _target);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        std::uint32_t pixel = 0;
        if (SUCCEEDED(_context->Map(_staging, 0, D3D11_MAP_READ, 0, &mapped))) {
            std::memcpy(&pixel, static_cast<const std::uint8_t*>(mapped.pData) + y * mapped.RowPitch + x * 4,
                        4);
            _context->Unmap(_staging, 0);
        }
        for (IUnknown* u : std::initializer_list<IUnknown*>{srv, texture, vb, layout, p, v}) {
            if (u != nullptr) {
                u->Release();
            }
        }
        for (ID3D11Buffer* b : constants) {
            if (b != nullptr) {
                b->Release();
            }
        }
        return pixel;
    }

    void expect(const std::string& what, const Pass& pass, int x, int y, std::uint32_t rgba) {
        const std::uint32_t got = draw(pass, x, y);
        if (got != rgba) {
            char text[128];
            std::snprintf(text, sizeof text, "%s: pixel (%d, %d) is %08x, not %08x", what.c_str(), x, y, got,
                          rgba);
            fail(text);
        }
    }

    static constexpr UINT kSize = 64;

private:
    const Blob* find(const std::string& name) const {
        for (const Blob& b : _blobs) {
            if (b.name == name) {
                return &b;
            }
        }
        return nullptr;
    }
    ID3D11Buffer* buffer(UINT bind, std::vector<float> values) {
        values.resize((values.size() + 3) / 4 * 4);
        D3D11_BUFFER_DESC desc{};
        desc.ByteWidth = UINT(values.size() * sizeof(float));
        desc.BindFlags = bind;
        D3D11_SUBRESOURCE_DATA data{values.data(), 0, 0};
        ID3D11Buffer* out = nullptr;
        _device->CreateBuffer(&desc, &data, &out);
        return out;
    }

    ID3D11Device* _device;
    const std::vector<Blob>& _blobs;
    ID3D11DeviceContext* _context = nullptr;
    ID3D11Texture2D* _target = nullptr;
    ID3D11RenderTargetView* _view = nullptr;
    ID3D11Texture2D* _staging = nullptr;
    ID3D11SamplerState* _sampler = nullptr;
    ID3D11RasterizerState* _raster = nullptr;
};

float bitsAsFloat(std::uint32_t bits) {
    float f = 0;
    std::memcpy(&f, &bits, 4);
    return f;
}

std::vector<float> identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

std::vector<float> join(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// A strip over x0..x1 (clip space) of the full height: each corner gets position, then `extra` as given.
std::vector<float> strip(float x0, float x1, const std::vector<float>& extra, bool uv = true) {
    std::vector<float> out;
    const float corners[4][4] = {{x0, 1, 0, 0}, {x1, 1, 1, 0}, {x0, -1, 0, 1}, {x1, -1, 1, 1}};
    for (const auto& c : corners) {
        out.insert(out.end(), {c[0], c[1], 0.0f});
        out.insert(out.end(), extra.begin(), extra.end());
        if (uv) {
            out.insert(out.end(), {c[2], c[3]});
        }
    }
    return out;
}

void checkDraws(ID3D11Device* device, const std::vector<Blob>& blobs) {
    DrawCheck check(device, blobs);
    const int left = 8;
    const int right = 56;
    const std::vector<float> white = {1, 1, 1, 1};
    const std::vector<float> screen = {1, 1, 0, 0, 64, 64, 1.0f / 64, 1.0f / 64}; // slot 1 of the post passes
    // Screen quads: colour times texture; the post copy and edge smoothing give a flat picture back.
    check.expect("2D", {"2D", strip(-1, 1, {1, 0, 0, 1}), {}, 0xffffffffu}, left, 10, 0xff0000ffu);
    check.expect("2D_pos_col", {"2D_pos_col", strip(-1, 1, {0, 0, 1, 1}, false), {}, 0}, right, 10,
                 0xffff0000u);
    check.expect("PostEffectCopy", {"PostEffectCopy", strip(-1, 1, white), {{}, screen}, 0xff00ff00u}, right,
                 40, 0xff00ff00u);
    check.expect("fxaa", {"fxaa", strip(-1, 1, white), {{}, screen}, 0xff402010u}, 32, 32, 0xff402010u);
    // Text: rows 0-2 of Local as given (clip space here), row 3 the clip rectangle: the left half only.
    const std::vector<float> text = join({{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 1, 0, -1}, identity()});
    check.expect("FontNormal inside", {"FontNormal", strip(-1, 1, white), {text}, 0xffffffffu}, left, 30,
                 0xffffffffu);
    check.expect("FontNormal clipped", {"FontNormal", strip(-1, 1, white), {text}, 0xffffffffu}, right, 30,
                 0);
    // UI parts: a left-half quad on bone 1, which moves it one unit right; tinted by Color (slot 3).
    std::vector<float> bones = join({identity(), {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}});
    const float weight = bitsAsFloat(0x000000ffu); // weights (1, 0, 0, 0) as bytes
    const float bone1 = bitsAsFloat(0x00000001u);  // indices (1, 0, 0, 0)
    const std::vector<float> ui = strip(-1, 0, {weight, bone1, 0, 1, 0, 1});
    const std::vector<std::vector<float>> uiConstants = {
        join({identity(), identity()}), bones, {}, {0, 0, 0, 0, 1, 1, 1, 1}};
    check.expect("UIBasic moved", {"UIBasic", ui, uiConstants, 0xffffffffu}, right, 30, 0xff00ff00u);
    check.expect("UIBasic left", {"UIBasic", ui, uiConstants, 0xffffffffu}, left, 30, 0);
    // Models: no weight keeps the vertex where it is; the normal faces the light, so the full red.
    const std::vector<float> model = strip(-1, 1, {0, bone1, 0, 0, -1, 1, 0, 0, 1});
    const std::vector<std::vector<float>> modelConstants = {
        join({identity(), identity()}), bones, {1, 1, 1, 1, 0, 0, 1, 1}};
    check.expect("QMD0_B", {"QMD0_B", model, modelConstants, 0xffffffffu}, 32, 32, 0xff0000ffu);
}

// Shaders of growing length, so the checksum's closing block is met both ways (the tail under 56 bytes
// and over).
void checkChecksumAgainstCompiler() {
    int compared = 0;
    for (int statements = 0; statements < 32; ++statements) {
        std::string source = "float4 main(float4 p : POSITION) : SV_Position { float4 a = p;";
        for (int i = 0; i < statements; ++i) {
            source += " a = a * " + std::to_string(i + 2) + ".5;";
        }
        source += " return a; }";
        ID3DBlob* code = nullptr;
        ID3DBlob* errors = nullptr;
        if (FAILED(D3DCompile(source.c_str(), source.size(), "t", nullptr, nullptr, "main", "vs_4_0", 0, 0,
                              &code, &errors))) {
            fail("the system compiler refused: " + source);
            continue;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(code->GetBufferPointer());
        const std::array<std::uint32_t, 4> sum = TestSupport::dxbcChecksum(bytes, code->GetBufferSize());
        if (std::memcmp(sum.data(), bytes + 4, 16) != 0) {
            fail("checksum differs from the system compiler's for " + std::to_string(code->GetBufferSize()) +
                 " bytes");
        }
        ++compared;
        code->Release();
    }
    std::printf("%d compiled containers' checksums compared\n", compared);
}

} // namespace

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : ".";
    const std::string shaders = root + "/GameData/xel_sys/Shader/";
    std::vector<Blob> blobs;
    for (const char* pair : {"vshader", "hmkvs", "skyvs", "qk7vs"}) {
        readCatalogue(shaders + pair + ".cat", true, blobs);
    }
    for (const char* pair : {"pshader", "hmkps", "skyps", "qk7ps"}) {
        readCatalogue(shaders + pair + ".cat", false, blobs);
    }
    readEffects(shaders + "fxed.qshd", blobs);

    ID3D11Device* device = nullptr;
    D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1, D3D11_SDK_VERSION,
                                 &device, nullptr, nullptr))) {
        std::printf("FAIL no Direct3D 11 device\n");
        return 1;
    }
    int vertex = 0;
    int pixel = 0;
    for (const Blob& blob : blobs) {
        if (blob.vertex) {
            ID3D11VertexShader* shader = nullptr;
            const HRESULT hr =
                device->CreateVertexShader(blob.bytes.data(), blob.bytes.size(), nullptr, &shader);
            if (FAILED(hr)) {
                fail(blob.name + ": CreateVertexShader " + std::to_string(unsigned(hr)));
                continue;
            }
            shader->Release();
            if (ID3D11InputLayout* layout = makeLayout(device, blob)) {
                layout->Release();
            }
            ++vertex;
        } else {
            ID3D11PixelShader* shader = nullptr;
            const HRESULT hr =
                device->CreatePixelShader(blob.bytes.data(), blob.bytes.size(), nullptr, &shader);
            if (FAILED(hr)) {
                fail(blob.name + ": CreatePixelShader " + std::to_string(unsigned(hr)));
                continue;
            }
            shader->Release();
            ++pixel;
        }
    }
    checkDraws(device, blobs);
    checkChecksumAgainstCompiler();
    device->Release();
    std::printf("%d vertex and %d pixel shaders created, %d failures\n", vertex, pixel, g_failures);
    return g_failures == 0 && vertex > 0 && pixel > 0 ? 0 : 1;
}
