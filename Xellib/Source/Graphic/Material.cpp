#include "Xellib/Source/Graphic/Material.h"

#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Qmd/ModelShaderTable.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/LittleEndian.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

namespace Xellib {
namespace {

constexpr std::uint64_t kEntrySize = 40;
constexpr std::uint64_t kParameterSize = 24;

// Work the drawing thread takes over from material set-up.
struct PendingRegistrations {
    struct Lists {
        ShaderCode code = 0;
        std::array<Shader::ConstantIndexList, Shader::kSlotCount> slots;
    };
    std::mutex mutex;
    std::vector<Lists> lists;
    std::vector<ShaderCode> modelCodes;
};

PendingRegistrations& pending() {
    return Singleton<PendingRegistrations>::instance();
}

// Reads a description within its image; every offset and count is checked in 64 bits.
class DescriptionReader {
public:
    DescriptionReader(const std::uint8_t* image, std::uint64_t size)
        : _image(image), _size(image ? size : 0) {}

    std::uint64_t u64(std::uint64_t at) const { return loadU64(need(at, 8)); }
    std::uint32_t u32(std::uint64_t at) const { return loadU32(need(at, 4)); }
    std::string text(std::uint64_t at) const {
        const auto* start = reinterpret_cast<const char*>(need(at, 1));
        const std::size_t room = static_cast<std::size_t>(_size - at);
        const std::size_t length = strnlen(start, room);
        if (length == room) {
            fail("a text runs past the end");
        }
        return std::string(start, length);
    }
    const std::uint8_t* bytes(std::uint64_t at, std::uint64_t count) const {
        return count == 0 ? _image + std::min(at, _size) : need(at, count);
    }
    std::uint64_t size() const { return _size; }
    // count records of recordSize bytes from at must fit.
    void table(std::uint64_t at, std::uint64_t count, std::uint64_t recordSize) const {
        if (at > _size || count > (_size - at) / recordSize) {
            fail("a table runs past the end");
        }
    }

    [[noreturn]] static void fail(const char* why) {
        throw Resource::CorruptImage(std::string("corrupt material description: ") + why);
    }

private:
    const std::uint8_t* need(std::uint64_t at, std::uint64_t count) const {
        if (at > _size || count > _size - at) {
            fail("an offset points outside the description");
        }
        return _image + at;
    }
    const std::uint8_t* _image;
    std::uint64_t _size;
};

std::uint64_t typeSize(std::string_view type) {
    if (type == "float" || type == "int" || type == "uint") {
        return 4;
    }
    if (type == "bool") {
        return 1;
    }
    return type == "matrix" ? 64 : 0;
}

ShaderCode codeOf(const std::string& name) {
    std::uint8_t chars[4] = {};
    std::memcpy(chars, name.data(), std::min<std::size_t>(name.size(), 4));
    return loadU32(chars);
}

Material readEntry(const DescriptionReader& in, std::uint64_t at) {
    Material entry;
    entry.name = in.text(in.u64(at));
    entry.stage = in.text(in.u64(at + 8));
    entry.third = in.text(in.u64(at + 16));
    std::uint64_t cursor = in.u64(at + 24);
    const std::uint32_t bufferCount = in.u32(cursor);
    cursor += 4;
    in.table(cursor, bufferCount, 4);
    for (std::uint32_t b = 0; b < bufferCount; ++b) {
        const std::uint32_t count = in.u32(cursor);
        cursor += 4;
        in.table(cursor, count, kParameterSize);
        std::vector<MaterialParameter> parameters;
        for (std::uint32_t p = 0; p < count; ++p, cursor += kParameterSize) {
            MaterialParameter parameter;
            parameter.name = in.text(in.u64(cursor));
            parameter.elementSize = typeSize(in.text(in.u64(cursor + 8))) * in.u32(cursor + 16);
            parameter.count = in.u32(cursor + 20);
            // No real parameter outgrows the description that declares it; a larger one would take
            // every material's constants down with its failed block.
            if (parameter.count != 0 && parameter.elementSize > in.size() / parameter.count) {
                DescriptionReader::fail("a parameter is larger than the description");
            }
            parameters.push_back(std::move(parameter));
        }
        entry.buffers.push_back(std::move(parameters));
    }
    const std::uint64_t code = in.u64(at + 32);
    entry.bytecodeSize = in.u64(code);
    entry.bytecode = in.bytes(code + 8, entry.bytecodeSize);
    return entry;
}

std::uint64_t roundUp16(std::uint64_t bytes) {
    return (bytes + 15) / 16 * 16;
}

// Gives the constant engine a block for the reflected constants it holds and the new ones, and frees
// the block it had: a second material must not overflow the first one's block.
void installStorage(const std::vector<const MaterialParameter*>& distinct) {
    ConstantEngine* engine = ConstantEngine::getInstance();
    std::uint64_t bytes = engine->reflectedStorageNeeded();
    for (const MaterialParameter* parameter : distinct) {
        if (engine->indexOf(hashName(parameter->name.c_str()), -1) < 0) {
            bytes += roundUp16(parameter->elementSize * parameter->count);
        }
    }
    void* block = nullptr;
    if (bytes != 0 && bytes <= SIZE_MAX) {
        block = CpuMemAlign(16, static_cast<std::size_t>(bytes), "Private\\Graphic\\Shader",
                            "Xellib::Material::setup", 463);
    }
    if (bytes != 0 && block == nullptr) {
        // Installing no block would forget the constants of every material loaded before.
        DescriptionReader::fail("no memory for its parameters");
    }
    MemFree(engine->setReflectedStorage(block, block != nullptr ? bytes : 0));
}

} // namespace

void Material::setup(std::vector<Material>& set, const std::uint8_t* image, std::uint32_t size) {
    const DescriptionReader in(image, size);
    const std::uint64_t count = in.u64(0);
    in.table(8, count, kEntrySize);
    std::vector<Material> entries;
    for (std::uint64_t i = 0; i < count; ++i) {
        entries.push_back(readEntry(in, 8 + i * kEntrySize));
    }

    std::vector<const MaterialParameter*> distinct;
    for (const Material& entry : entries) {
        for (const auto& buffer : entry.buffers) {
            for (const MaterialParameter& parameter : buffer) {
                bool seen = false;
                for (const MaterialParameter* known : distinct) {
                    seen = seen || known->name == parameter.name;
                }
                if (!seen) {
                    distinct.push_back(&parameter);
                }
            }
        }
    }
    installStorage(distinct);
    ConstantEngine* engine = ConstantEngine::getInstance();
    for (const MaterialParameter* parameter : distinct) {
        engine->registerReflected(parameter->name.c_str(), parameter->elementSize, parameter->count);
    }

    Shader* shaders = Shader::getInstance();
    std::vector<PendingRegistrations::Lists> lists;
    for (const Material& entry : entries) {
        const ShaderCode code = codeOf(entry.name);
        if (entry.stage == "vertex") {
            shaders->createVertexShader(code, 0, entry.bytecode, entry.bytecodeSize, nullptr);
            PendingRegistrations::Lists slots;
            slots.code = code;
            for (std::size_t k = 0; k < entry.buffers.size() && k < slots.slots.size(); ++k) {
                for (const MaterialParameter& parameter : entry.buffers[k]) {
                    slots.slots[k].push_back(engine->indexOf(hashName(parameter.name.c_str()), 0));
                }
            }
            lists.push_back(std::move(slots));
        } else if (entry.stage == "pixel") {
            shaders->createPixelShader(code, 0, entry.bytecode, entry.bytecodeSize);
        } else if (entry.stage == "compute") {
            shaders->createComputeShader(code, entry.bytecode, entry.bytecodeSize);
        }
    }
    {
        PendingRegistrations& work = pending();
        std::lock_guard lock(work.mutex);
        for (auto& slots : lists) {
            work.lists.push_back(std::move(slots));
        }
        for (const Material& entry : entries) {
            work.modelCodes.push_back(codeOf(entry.name));
        }
    }
    for (Material& entry : entries) {
        set.push_back(std::move(entry));
    }
}

void Material::applyPendingRegistrations() {
    PendingRegistrations& work = pending();
    std::vector<PendingRegistrations::Lists> lists;
    std::vector<ShaderCode> codes;
    {
        std::lock_guard lock(work.mutex);
        lists.swap(work.lists);
        codes.swap(work.modelCodes);
    }
    Shader* shaders = Shader::getInstance();
    for (const auto& slots : lists) {
        // A vertex shader that could not be created and had no earlier binary takes no lists.
        for (int k = 0; k < Shader::kSlotCount; ++k) {
            shaders->appendConstantIndices(slots.code, 0, k, slots.slots[static_cast<std::size_t>(k)]);
        }
    }
    for (const ShaderCode code : codes) {
        registerModelShader(nullptr, code, 0xFFFFFFFFu, 0, 0, {-1, -1, -1, -1});
    }
}

} // namespace Xellib
