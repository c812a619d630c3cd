#pragma once

#include <array>
#include <cstdint>
#include <vector>

class ID3D11VertexShader;
class ID3D11PixelShader;
class ID3D11ComputeShader;

namespace Xellib {

// Which named constants a vertex shader expects in each of the eight constant-buffer slots.
struct ConstantLayoutEntry {
    std::uint32_t nameHash;
    std::int32_t type; // as ConstantEngine::Type
    std::uint32_t count;
};
struct ConstantLayout {
    struct Slot {
        const ConstantLayoutEntry* entries = nullptr;
        std::uint32_t count = 0;
    };
    std::array<Slot, 8> slots{};
};

// A compiled shader filed under code x 2^32 + variant. Binaries are created, bound and destroyed on the
// drawing thread, and created in the resource loader's create callbacks (materials).
class ShaderBinary {
public:
    ShaderBinary() = default;
    ShaderBinary(const ShaderBinary&) = delete;
    ShaderBinary& operator=(const ShaderBinary&) = delete;
    virtual ~ShaderBinary();
    virtual const char* getClassName() const { return "ShaderBinary"; }
    virtual void bind() const {}

    std::uint64_t getKey() const { return _key; }
    std::uint32_t getCode() const { return static_cast<std::uint32_t>(_key >> 32); }
    std::uint32_t getVariant() const { return static_cast<std::uint32_t>(_key); }

protected:
    void setKeyValue(std::uint32_t code, std::uint32_t variant) {
        _key = (std::uint64_t{code} << 32) | variant;
    }

private:
    std::uint64_t _key = 0;
};

// A vertex shader with its byte code (not copied) and the constant index list of each slot.
class VsBinary final : public ShaderBinary {
public:
    using IndexList = std::vector<std::int32_t>;

    ~VsBinary() override;
    const char* getClassName() const override { return "VsBinary"; }
    // Takes over the creator's reference to the shader.
    void setKey(std::uint32_t code, std::uint32_t variant, ID3D11VertexShader* shader);
    // Sets the shader on the vertex stage and publishes the eight index lists for the constant commit.
    void bind() const override;
    const void* getBytecode() const { return _bytecode; }
    std::uint64_t getBytecodeSize() const { return _bytecodeSize; }
    void setBytecode(const void* bytecode, std::uint64_t size);
    // Resolves every entry to a constant index (-1 when unknown); a null layout leaves the lists empty.
    void setConstantLayout(const ConstantLayout* layout);
    const IndexList& indexList(int slot) const { return _lists.at(static_cast<std::size_t>(slot)); }
    void appendIndices(int slot, const IndexList& indices) {
        IndexList& list = _lists.at(static_cast<std::size_t>(slot));
        list.insert(list.end(), indices.begin(), indices.end());
    }
    ID3D11VertexShader* getShader() const { return _shader; }

private:
    ID3D11VertexShader* _shader = nullptr;
    const void* _bytecode = nullptr;
    std::uint64_t _bytecodeSize = 0;
    const ConstantLayout* _layout = nullptr;
    std::array<IndexList, 8> _lists;
};

class PsBinary final : public ShaderBinary {
public:
    ~PsBinary() override;
    const char* getClassName() const override { return "PsBinary"; }
    void setKey(std::uint32_t code, std::uint32_t variant, ID3D11PixelShader* shader);
    void bind() const override;
    ID3D11PixelShader* getShader() const { return _shader; }

private:
    ID3D11PixelShader* _shader = nullptr;
};

class CsBinary final : public ShaderBinary {
public:
    ~CsBinary() override;
    const char* getClassName() const override { return "CsBinary"; }
    void setKey(std::uint32_t code, std::uint32_t variant, ID3D11ComputeShader* shader);
    void bind() const override;
    ID3D11ComputeShader* getShader() const { return _shader; }

private:
    ID3D11ComputeShader* _shader = nullptr;
};

} // namespace Xellib
