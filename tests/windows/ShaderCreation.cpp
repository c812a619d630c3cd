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

void checkLayout(ID3D11Device* device, const Blob& blob) {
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
        return;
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
    } else {
        layout->Release();
    }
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
            checkLayout(device, blob);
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
    checkChecksumAgainstCompiler();
    device->Release();
    std::printf("%d vertex and %d pixel shaders created, %d failures\n", vertex, pixel, g_failures);
    return g_failures == 0 && vertex > 0 && pixel > 0 ? 0 : 1;
}
