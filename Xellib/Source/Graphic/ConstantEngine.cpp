#include "Xellib/Source/Graphic/ConstantEngine.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/System/DebugPrintf.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

namespace {

enum class Default { Zero, Identity, Fill };

struct BuiltinRow {
    const char* name;
    std::int32_t type;
    std::uint32_t size;
    Default initial;
    float values[16]; // Fill: the leading floats; the rest of the constant is 0
    int valueCount;
};

constexpr BuiltinRow kBuiltins[ConstantEngine::kBuiltinCount] = {
    {"ViewProject", 0, 64, Default::Identity, {}, 0},                                            // 0
    {"Local", 0, 64, Default::Identity, {}, 0},                                                  // 1
    {"Bone", 1, 16384, Default::Identity, {}, 0},                                                // 2
    {"Color", 2, 16, Default::Fill, {1.0f, 1.0f, 1.0f, 1.0f}, 4},                                // 3
    {"Param", 5, 128, Default::Zero, {}, 0},                                                     // 4
    {"Timer", 5, 16, Default::Zero, {}, 0},                                                      // 5
    {"ScreenSize", 2, 16, Default::Fill, {1920.0f, 1080.0f, 1.0f / 1920.0f, 1.0f / 1080.0f}, 4}, // 6
    {"View", 0, 64, Default::Identity, {}, 0},                                                   // 7
    {"Project", 0, 64, Default::Identity, {}, 0},                                                // 8
    {"LightDirection", 2, 16, Default::Fill, {0.0f, 0.0f, 1.0f, 1.0f}, 4},                       // 9
    {"LightColor", 2, 16, Default::Fill, {1.0f, 1.0f, 1.0f, 1.0f}, 4},                           // 10
    {"AmbientColor", 2, 16, Default::Fill, {1.0f, 1.0f, 1.0f, 1.0f}, 4},                         // 11
    {"GlobalColor", 2, 16, Default::Fill, {1.0f, 1.0f, 1.0f, 1.0f}, 4},                          // 12
    {"NodeInv", 0, 64, Default::Identity, {}, 0},                                                // 13
    {"TextureMatrix", 1, 128, Default::Identity, {}, 0},                                         // 14
    {"Weight", 3, 32, Default::Zero, {}, 0},                                                     // 15
    {"Focus", 2, 16, Default::Zero, {}, 0},                                                      // 16
    {"Projection", 2, 16, Default::Zero, {}, 0},                                                 // 17
    {"UvOffset", 5, 16, Default::Zero, {}, 0},                                                   // 18
    {"LocalInv", 0, 64, Default::Identity, {}, 0},                                               // 19
    {"ViewInv", 0, 64, Default::Identity, {}, 0},                                                // 20
    {"EffectLightDir", 2, 16, Default::Fill, {0.0f, 0.0f, 1.0f, 1.0f}, 4},                       // 21
    {"EffectLightColor", 2, 16, Default::Zero, {}, 0},                                           // 22
    {"WindDir", 2, 16, Default::Fill, {0.0f, 0.0f, 0.0f, 1.0f}, 4},                              // 23
    {"FogColor", 5, 12, Default::Zero, {}, 0},                                                   // 24
    {"FogPower", 4, 4, Default::Fill, {1.0f}, 1},                                                // 25
    {"FogStart", 4, 4, Default::Fill, {400.0f}, 1},                                              // 26
    {"FogRange", 4, 4, Default::Fill, {200.0f}, 1},                                              // 27
    {"OutlineBase", 4, 4, Default::Fill, {0.025f}, 1},                                           // 28
    {"OutlineMin", 4, 4, Default::Fill, {0.0f}, 1},                                              // 29
    {"OutlineMax", 4, 4, Default::Fill, {0.0035f}, 1},                                           // 30
    {"PrintShadowColor", 5, 12, Default::Fill, {1.0f, 1.0f, 1.0f}, 3},                           // 31
    {"PrintShadowAlpha", 4, 4, Default::Fill, {1.0f}, 1},                                        // 32
    {"DitherStart", 4, 4, Default::Fill, {3.0f}, 1},                                             // 33
    {"DitherRange", 4, 4, Default::Fill, {3.0f}, 1},                                             // 34
    {"HighlightColor", 5, 12, Default::Fill, {1.0f, 1.0f, 1.0f}, 3},                             // 35
    {"HighlightPower", 4, 4, Default::Fill, {2.0f}, 1},                                          // 36
    {"HighlightRange", 4, 4, Default::Fill, {0.8f}, 1},                                          // 37
    {"AppRimPower", 4, 4, Default::Fill, {1.0f}, 1},                                             // 38
    {"AppRimRange", 4, 4, Default::Fill, {0.0f}, 1},                                             // 39
    {"AppRimAlpha", 4, 4, Default::Fill, {0.0f}, 1},                                             // 40
    {"AppRimColor", 5, 12, Default::Fill, {1.0f, 1.0f, 1.0f}, 3},                                // 41
    {"MaterialID", 4, 4, Default::Fill, {0.0f}, 1},                                              // 42
    {"InstancingParam", 2, 16, Default::Zero, {}, 0},                                            // 43
    {"LocalIT", 0, 64, Default::Identity, {}, 0},                                                // 44
    {"ShadowMatrixArray", 1, 256, Default::Identity, {}, 0},                                     // 45
    {"CascadeShadowMatrix", 1, 512, Default::Identity, {}, 0},                                   // 46
    {"CastShadowColor", 2, 16, Default::Fill, {1.0f, 1.0f, 1.0f, 1.0f}, 4},                      // 47
    {"ToonShadowParam", 2, 16, Default::Fill, {1.0f, 1.0f, 1.0f, 1.0f}, 4},                      // 48
    {"ShadowAttenuationParam", 2, 16, Default::Fill, {1.5f, 1.0f, 0.0f, 0.0f}, 4},               // 49
    {"ProgramRimParam", 2, 16, Default::Zero, {}, 0},                                            // 50
    {"CustomBlendColor",
     3,
     80,
     Default::Fill,
     {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
     16},                                                                           // 51
    {"CharaDemoLightColor", 3, 32, Default::Zero, {}, 0},                           // 52
    {"BgLight0Type", 4, 4, Default::Fill, {0.0f}, 1},                               // 53
    {"BgLight0Pos", 5, 12, Default::Zero, {}, 0},                                   // 54
    {"BgLight0Color", 5, 12, Default::Zero, {}, 0},                                 // 55
    {"BgLight0Intensity", 4, 4, Default::Fill, {0.0f}, 1},                          // 56
    {"BgLight0Dir", 5, 12, Default::Zero, {}, 0},                                   // 57
    {"BgLight0ConeAngle", 4, 4, Default::Fill, {0.0f}, 1},                          // 58
    {"BgLight0FallOff", 4, 4, Default::Fill, {0.0f}, 1},                            // 59
    {"BgLight0AttenScale", 4, 4, Default::Fill, {0.0f}, 1},                         // 60
    {"BgLight1Type", 4, 4, Default::Fill, {0.0f}, 1},                               // 61
    {"BgLight1Pos", 5, 12, Default::Zero, {}, 0},                                   // 62
    {"BgLight1Color", 5, 12, Default::Zero, {}, 0},                                 // 63
    {"BgLight1Intensity", 4, 4, Default::Fill, {0.0f}, 1},                          // 64
    {"BgLight1Dir", 5, 12, Default::Zero, {}, 0},                                   // 65
    {"BgLight1ConeAngle", 4, 4, Default::Fill, {0.0f}, 1},                          // 66
    {"BgLight1FallOff", 4, 4, Default::Fill, {0.0f}, 1},                            // 67
    {"BgLight1AttenScale", 4, 4, Default::Fill, {0.0f}, 1},                         // 68
    {"BgLight2Type", 4, 4, Default::Fill, {0.0f}, 1},                               // 69
    {"BgLight2Pos", 5, 12, Default::Zero, {}, 0},                                   // 70
    {"BgLight2Color", 5, 12, Default::Zero, {}, 0},                                 // 71
    {"BgLight2Intensity", 4, 4, Default::Fill, {0.0f}, 1},                          // 72
    {"BgLight2Dir", 5, 12, Default::Zero, {}, 0},                                   // 73
    {"BgLight2ConeAngle", 4, 4, Default::Fill, {0.0f}, 1},                          // 74
    {"BgLight2FallOff", 4, 4, Default::Fill, {0.0f}, 1},                            // 75
    {"BgLight2AttenScale", 4, 4, Default::Fill, {0.0f}, 1},                         // 76
    {"DirtTextureRate", 4, 4, Default::Fill, {0.0f}, 1},                            // 77
    {"UniformNumberColor", 3, 48, Default::Zero, {}, 0},                            // 78
    {"HairGradationColor", 3, 48, Default::Zero, {}, 0},                            // 79
    {"CustomToonShadow", 2, 16, Default::Zero, {}, 0},                              // 80
    {"ProgramSkinParam", 2, 16, Default::Zero, {}, 0},                              // 81
    {"ShadowMatrix", 0, 64, Default::Identity, {}, 0},                              // 82
    {"ShadowBias", 2, 16, Default::Zero, {}, 0},                                    // 83
    {"VertexColorMask", 5, 48, Default::Zero, {}, 0},                               // 84
    {"ViewProjectMatrixPre", 0, 64, Default::Identity, {}, 0},                      // 85
    {"ModelMatrixPre", 0, 64, Default::Identity, {}, 0},                            // 86
    {"ViewMatrixPre", 0, 64, Default::Identity, {}, 0},                             // 87
    {"VelocityParam", 2, 16, Default::Zero, {}, 0},                                 // 88
    {"MatrixPre", 1, 16384, Default::Identity, {}, 0},                              // 89
    {"ShadowFieldMatrix", 0, 64, Default::Identity, {}, 0},                         // 90
    {"WorldViewProject", 0, 64, Default::Identity, {}, 0},                          // 91
    {"ColorScale", 2, 16, Default::Fill, {1.0f, 1.0f, 1.0f, 1.0f}, 4},              // 92
    {"EyeDirection", 2, 16, Default::Zero, {}, 0},                                  // 93
    {"EyePos", 2, 16, Default::Zero, {}, 0},                                        // 94
    {"HighLightDirection", 2, 16, Default::Zero, {}, 0},                            // 95
    {"HighLightColor", 2, 16, Default::Zero, {}, 0},                                // 96
    {"CameraParam", 2, 16, Default::Zero, {}, 0},                                   // 97
    {"AlphaParam", 2, 16, Default::Zero, {}, 0},                                    // 98
    {"FieldShadowColor", 2, 16, Default::Zero, {}, 0},                              // 99
    {"FieldColorScale", 2, 16, Default::Fill, {1.0f, 1.0f, 1.0f, 1.0f}, 4},         // 100
    {"CharaParameter", 2, 16, Default::Zero, {}, 0},                                // 101
    {"SasParameter", 2, 16, Default::Zero, {}, 0},                                  // 102
    {"CharaPosition", 2, 16, Default::Zero, {}, 0},                                 // 103
    {"RimParam", 2, 16, Default::Zero, {}, 0},                                      // 104
    {"AddRimParam", 2, 16, Default::Zero, {}, 0},                                   // 105
    {"GrayScale", 2, 16, Default::Fill, {1.0f, 1.0f, 1.0f, 1.0f}, 4},               // 106
    {"SoftParticle", 2, 16, Default::Zero, {}, 0},                                  // 107
    {"NeckOffset", 2, 16, Default::Zero, {}, 0},                                    // 108
    {"UVOffset", 2, 16, Default::Zero, {}, 0},                                      // 109
    {"UVOffset2", 2, 16, Default::Zero, {}, 0},                                     // 110
    {"UVScale", 2, 16, Default::Zero, {}, 0},                                       // 111
    {"UVScale2", 2, 16, Default::Zero, {}, 0},                                      // 112
    {"OutlineColor", 2, 16, Default::Zero, {}, 0},                                  // 113
    {"RendOffset", 2, 16, Default::Zero, {}, 0},                                    // 114
    {"BendPower", 2, 16, Default::Zero, {}, 0},                                     // 115
    {"MaskParam", 2, 16, Default::Zero, {}, 0},                                     // 116
    {"ToonLightDir", 2, 16, Default::Zero, {}, 0},                                  // 117
    {"ToonTextureParam", 2, 16, Default::Zero, {}, 0},                              // 118
    {"CascadeMatrix", 1, 256, Default::Identity, {}, 0},                            // 119
    {"CascadeBorder", 2, 32, Default::Zero, {}, 0},                                 // 120
    {"CascadeValid", 2, 16, Default::Zero, {}, 0},                                  // 121
    {"ShadowParam", 2, 16, Default::Zero, {}, 0},                                   // 122
    {"ShadowDir", 2, 16, Default::Zero, {}, 0},                                     // 123
    {"VariantPower", 2, 16, Default::Zero, {}, 0},                                  // 124
    {"ExShadowParam", 2, 32, Default::Zero, {}, 0},                                 // 125
    {"SpParam", 2, 16, Default::Zero, {}, 0},                                       // 126
    {"InTextureSizePercentage", 2, 16, Default::Fill, {1.0f, 1.0f, 0.0f, 0.0f}, 4}, // 127
    {"PostEffectParam", 2, 16, Default::Zero, {}, 0},                               // 128
    {"PostEffectMask", 2, 16, Default::Zero, {}, 0},                                // 129
    {"Dither", 2, 16, Default::Fill, {1.0f, 1.0f, 1.0f, 1.0f}, 4},                  // 130
    {"CameraFocus", 2, 16, Default::Zero, {}, 0},                                   // 131
};

// Changed-flag bits. A reflected set is ignored while kChangedBit is set (the first change after a
// commit wins); the frame start asks for an upload with kUploadBit alone, so the frame's first set
// still lands. Built-ins use kChangedBit only. A commit clears both.
constexpr std::uint32_t kChangedBit = 1u;
constexpr std::uint32_t kUploadBit = 2u;

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Hash and type to built-in row, built once; open addressing over a power-of-two table.
constexpr std::uint32_t kLookupSize = 512;

std::uint32_t slotOf(std::uint32_t hash, std::int32_t type) {
    return ((hash ^ static_cast<std::uint32_t>(type) * 0x9E3779B1u) * 0x85EBCA6Bu) >> 23;
}

// Bytes a set of this built-in type and count writes.
std::uint64_t builtinLength(std::int32_t type, std::uint32_t count) {
    switch (type) {
    case ConstantEngine::kMatrix:
        return 64;
    case ConstantEngine::kMatrixArray:
        return std::uint64_t{count} * 64;
    case ConstantEngine::kFloat4:
        return 16;
    case ConstantEngine::kFloat4Array:
        return std::uint64_t{count} * 16;
    default:
        return std::uint64_t{count} * 4;
    }
}

// Constants are mostly one matrix, one float4 or one float: those sizes copy inline.
void copyConstant(std::uint8_t* to, const void* from, std::uint64_t length) {
    switch (length) {
    case 64:
        std::memcpy(to, from, 64);
        break;
    case 16:
        std::memcpy(to, from, 16);
        break;
    case 4:
        std::memcpy(to, from, 4);
        break;
    default:
        std::memcpy(to, from, length);
        break;
    }
}

// Float-wise for the matrix and float4 types (so -0 equals 0 and NaN always differs), byte-wise else.
// Four floats a step without branching inside the step, so the compiler compares them side by side.
bool differs(std::int32_t type, const std::uint8_t* stored, const void* values, std::uint64_t length) {
    const auto* incoming = static_cast<const std::uint8_t*>(values);
    if (type > ConstantEngine::kFloat4Array) {
        return std::memcmp(stored, incoming, length) != 0;
    }
    std::uint64_t at = 0;
    for (; at + 16 <= length; at += 16) {
        float a[4];
        float b[4];
        std::memcpy(a, stored + at, 16);
        std::memcpy(b, incoming + at, 16);
        if (static_cast<int>(a[0] != b[0]) | static_cast<int>(a[1] != b[1]) | static_cast<int>(a[2] != b[2]) |
            static_cast<int>(a[3] != b[3])) {
            return true;
        }
    }
    for (; at + 4 <= length; at += 4) {
        float a = 0.0f;
        float b = 0.0f;
        std::memcpy(&a, stored + at, 4);
        std::memcpy(&b, incoming + at, 4);
        if (a != b) {
            return true;
        }
    }
    return false;
}

} // namespace

struct ConstantEngine::Impl {
    // Carries what set needs, so a set touches one entry and the value.
    struct Lookup {
        std::uint32_t hash = 0;
        std::int32_t type = -1;
        std::int32_t index = -1;
        std::uint32_t size = 0;
        std::uint32_t offset = 0;
    };

    struct Reflected {
        std::string name;
        std::uint64_t elementSize = 0;
        std::uint64_t elementCount = 0;
        std::uint8_t* storage = nullptr;
        std::uint32_t hash = 0;
        std::uint64_t bytes() const { return elementSize * elementCount; }
    };

    static constexpr int kWords = (kBuiltinCount + 63) / 64;
    // Where a built-in sits in the shadow of a slot the current lists give it; next is the built-in's
    // next place, or -1.
    struct Place {
        std::uint32_t offset = 0;
        std::int32_t slot = 0;
        std::int32_t next = -1;
    };

    // Built-ins: values in one block at 16-byte-aligned offsets; a changed built-in has its bit set.
    std::uint32_t hashes[kBuiltinCount] = {};
    std::uint32_t offsets[kBuiltinCount] = {};
    std::uint64_t changedBits[kWords] = {};
    std::vector<std::uint8_t> storageBlock;
    std::uint8_t* values = nullptr;
    Lookup lookup[kLookupSize];

    std::int32_t lastCommitted[kBufferCount][kListLength];
    bool oversizeLogged[kBufferCount] = {};
    // How many of a slot's last-committed entries its list filled; 0 when they are all -1 (most slots
    // have no list at a commit).
    std::size_t committedLength[kBufferCount] = {};
    // For a slot whose last packed list held built-ins alone (and fit the 32 entries): where each of its
    // constants sits in the shadow, so the same list again copies only what changed.
    bool committedBuiltins[kBufferCount] = {};
    std::uint32_t committedOffsets[kBufferCount][kListLength] = {};

    // When every current list holds built-ins alone and was packed whole: the places of the listed
    // built-ins, so a commit while the lists stay (the Shader's version) copies each changed one to its
    // places and uploads those slots, without walking the lists.
    bool placesValid = false;
    std::uint64_t placesVersion = 0;
    std::uint64_t listedBits[kWords] = {};
    std::uint32_t listedSlots = 0;
    const std::uint8_t* placesShadow[kBufferCount] = {};
    std::int32_t firstPlace[kBuiltinCount] = {};
    Place places[kBufferCount * kListLength];

    // Reflected side, shared with the loader thread.
    mutable std::mutex reflectedMutex;
    std::vector<Reflected> reflected;
    std::vector<std::uint32_t> reflectedChanged;
    std::uint8_t* reflectedBlock = nullptr;
    std::uint64_t reflectedSize = 0;
    std::uint64_t reflectedCursor = 0;

    std::uint8_t* builtinValue(std::int32_t index) const { return values + offsets[index]; }

    bool builtinChanged(std::int32_t index) const {
        return ((changedBits[index >> 6] >> (index & 63)) & 1u) != 0;
    }
    void flagBuiltin(std::int32_t index) { changedBits[index >> 6] |= std::uint64_t{1} << (index & 63); }
    void clearBuiltin(std::int32_t index) { changedBits[index >> 6] &= ~(std::uint64_t{1} << (index & 63)); }

    const Lookup* findEntry(std::uint32_t hash, std::int32_t type) const {
        for (std::uint32_t i = slotOf(hash, type);; i = (i + 1) & (kLookupSize - 1)) {
            const Lookup& l = lookup[i];
            if (l.index < 0) {
                return nullptr;
            }
            if (l.hash == hash && l.type == type) {
                return &l;
            }
        }
    }

    std::int32_t findBuiltin(std::uint32_t hash, std::int32_t type) const {
        const Lookup* l = findEntry(hash, type);
        return l != nullptr ? l->index : -1;
    }

    bool isBuiltinHash(std::uint32_t hash) const {
        for (std::uint32_t h : hashes) {
            if (h == hash) {
                return true;
            }
        }
        return false;
    }

    // Callers hold reflectedMutex.
    Reflected* findReflected(std::uint32_t hash, std::int32_t* position) {
        for (std::size_t i = 0; i < reflected.size(); ++i) {
            if (reflected[i].hash == hash) {
                if (position != nullptr) {
                    *position = static_cast<std::int32_t>(i);
                }
                return &reflected[i];
            }
        }
        return nullptr;
    }

    // Out of line, so set's built-in path stays small. Takes reflectedMutex.
    [[gnu::noinline]] void setReflected(std::int32_t type, std::uint32_t nameHash, const void* values,
                                        std::uint32_t count) {
        if (type > kFloatArray) {
            return;
        }
        std::lock_guard lock(reflectedMutex);
        std::int32_t position = -1;
        Reflected* r = findReflected(nameHash, &position);
        if (r == nullptr || r->storage == nullptr) {
            return;
        }
        std::uint64_t length = type == kFloat4 || type == kFloat4Array ? std::uint64_t{count} * 16
                               : type == kFloat || type == kFloatArray ? std::uint64_t{count} * 4
                                                                       : std::uint64_t{count} * 64;
        if (length > r->bytes()) {
            length = r->bytes();
        }
        std::uint32_t& flag = reflectedChanged[static_cast<std::size_t>(position)];
        // The first change after a commit wins until the next commit.
        if ((flag & kChangedBit) != 0) {
            return;
        }
        if (std::memcmp(r->storage, values, length) != 0) {
            std::memcpy(r->storage, values, length);
            flag |= kChangedBit;
        }
    }

    // A place in the reflected block at the cursor (aligned when asked); null when it does not fit.
    std::uint8_t* carve(std::uint64_t bytes, std::uint64_t alignment) {
        if (reflectedBlock == nullptr) {
            return nullptr;
        }
        const std::uint64_t start = (reflectedCursor + alignment - 1) / alignment * alignment;
        if (start > reflectedSize || bytes > reflectedSize - start) {
            return nullptr;
        }
        reflectedCursor = start + bytes;
        return reflectedBlock + start;
    }

    bool commitByPlaces(std::array<ConstantBuffer, kBufferCount>& buffers) {
        // A slot buffer released or made again since: its shadow no longer holds the pack.
        for (std::uint32_t slots = listedSlots; slots != 0; slots &= slots - 1) {
            const int slot = std::countr_zero(slots);
            if (buffers[static_cast<std::size_t>(slot)].shadow() != placesShadow[slot]) {
                return false;
            }
        }
        std::uint32_t packed = 0;
        for (int word = 0; word < kWords; ++word) {
            std::uint64_t due = changedBits[word] & listedBits[word];
            changedBits[word] &= ~due;
            for (; due != 0; due &= due - 1) {
                const int index = word * 64 + std::countr_zero(due);
                for (std::int32_t p = firstPlace[index]; p >= 0; p = places[p].next) {
                    const Place& place = places[p];
                    copyConstant(buffers[static_cast<std::size_t>(place.slot)].shadow() + place.offset,
                                 builtinValue(index), kBuiltins[index].size);
                    packed |= 1u << place.slot;
                }
            }
        }
        for (; packed != 0; packed &= packed - 1) {
            const int slot = std::countr_zero(packed);
            ConstantBuffer& target = buffers[static_cast<std::size_t>(slot)];
            target.upload(target.shadow(), slot, slot);
        }
        return true;
    }

    void notePlaces(std::array<ConstantBuffer, kBufferCount>& buffers) {
        const Shader* shader = Shader::getInstance();
        std::fill(std::begin(firstPlace), std::end(firstPlace), -1);
        std::fill(std::begin(listedBits), std::end(listedBits), 0);
        listedSlots = 0;
        std::int32_t count = 0;
        for (int slot = 0; slot < kBufferCount; ++slot) {
            const Shader::ConstantIndexList* list = shader->currentIndexList(slot);
            if (list == nullptr || list->empty()) {
                continue;
            }
            const std::size_t entries = list->size();
            // Every list must be the one its slot holds packed, of built-ins alone.
            if (!committedBuiltins[slot] || entries != committedLength[slot] ||
                !std::equal(list->begin(), list->end(), lastCommitted[slot])) {
                return;
            }
            listedSlots |= 1u << slot;
            placesShadow[slot] = buffers[static_cast<std::size_t>(slot)].shadow();
            for (std::size_t i = 0; i < entries; ++i) {
                const std::int32_t index = (*list)[i];
                if (index < 0) {
                    continue;
                }
                // Newest first: the order of a built-in's places does not matter.
                places[count] = {committedOffsets[slot][i], slot, firstPlace[index]};
                firstPlace[index] = count++;
                listedBits[index >> 6] |= std::uint64_t{1} << (index & 63);
            }
        }
        placesValid = true;
        placesVersion = shader->indexListsVersion();
    }

    void forgetCommitted(int slot) {
        for (std::int32_t& entry : lastCommitted[slot]) {
            entry = -1;
        }
        committedLength[slot] = 0;
        committedBuiltins[slot] = false;
    }
};

ConstantEngine* ConstantEngine::getInstance() {
    return &Singleton<ConstantEngine>::instance();
}

ConstantEngine::ConstantEngine() : _impl(std::make_unique<Impl>()) {
    Impl& m = *_impl;
    std::uint32_t total = 0;
    for (int i = 0; i < kBuiltinCount; ++i) {
        m.offsets[i] = total;
        total += (kBuiltins[i].size + 15u) & ~15u;
    }
    m.storageBlock.assign(total + 15u, 0);
    const auto base = reinterpret_cast<std::uintptr_t>(m.storageBlock.data());
    m.values = m.storageBlock.data() + ((16u - base % 16u) % 16u);

    for (int i = 0; i < kBuiltinCount; ++i) {
        const BuiltinRow& row = kBuiltins[i];
        m.hashes[i] = hashName(row.name);
        m.flagBuiltin(i);
        std::uint8_t* value = m.builtinValue(i);
        if (row.initial == Default::Identity) {
            for (std::uint32_t at = 0; at + 64 <= row.size; at += 64) {
                std::memcpy(value + at, kIdentity, 64);
            }
        } else if (row.initial == Default::Fill) {
            std::memcpy(value, row.values, static_cast<std::size_t>(row.valueCount) * 4);
        }
        // The first row with a given hash and type wins, as a linear scan would.
        if (m.findBuiltin(m.hashes[i], row.type) < 0) {
            std::uint32_t slot = slotOf(m.hashes[i], row.type);
            while (m.lookup[slot].index >= 0) {
                slot = (slot + 1) & (kLookupSize - 1);
            }
            m.lookup[slot] = Impl::Lookup{m.hashes[i], row.type, i, row.size, m.offsets[i]};
        }
    }
    for (int slot = 0; slot < kBufferCount; ++slot) {
        m.forgetCommitted(slot);
    }
}

ConstantEngine::~ConstantEngine() = default;

void ConstantEngine::set(std::int32_t type, std::uint32_t nameHash, const void* values, std::uint32_t count) {
    if (values == nullptr) {
        return;
    }
    Impl& m = *_impl;
    if (const Impl::Lookup* entry = m.findEntry(nameHash, type)) {
        // Never past the declared size, whatever count the caller gives.
        std::uint64_t length = builtinLength(type, count);
        if (length > entry->size) {
            length = entry->size;
        }
        std::uint8_t* stored = m.values + entry->offset;
        if (!m.builtinChanged(entry->index) && differs(type, stored, values, length)) {
            m.flagBuiltin(entry->index);
        }
        copyConstant(stored, values, length);
        return;
    }
    m.setReflected(type, nameHash, values, count);
}

std::int32_t ConstantEngine::indexOf(std::uint32_t nameHash, std::int32_t type) const {
    const std::int32_t index = _impl->findBuiltin(nameHash, type);
    if (index >= 0) {
        return index;
    }
    std::lock_guard lock(_impl->reflectedMutex);
    std::int32_t position = -1;
    return _impl->findReflected(nameHash, &position) != nullptr ? kBuiltinCount + position : -1;
}

void ConstantEngine::commit() {
    Impl& m = *_impl;
    const Shader* shader = Shader::getInstance();
    if (m.placesValid && m.placesVersion == shader->indexListsVersion() && m.commitByPlaces(_buffers)) {
        return;
    }
    m.placesValid = false;
    // Taken only when a list names a reflected constant: most slots hold built-ins alone.
    std::unique_lock reflectedLock(m.reflectedMutex, std::defer_lock);

    struct Source {
        const std::uint8_t* bytes = nullptr;
        std::uint64_t size = 0;
        std::int32_t index = -1;
    };
    // An index without a constant behind it (negative, or a reflected constant since forgotten) adds
    // nothing, as -1 does.
    const auto sourceOf = [&](std::int32_t index) {
        if (index >= 0 && index < kBuiltinCount) {
            return Source{m.builtinValue(index), kBuiltins[index].size, index};
        }
        if (index >= kBuiltinCount) {
            if (!reflectedLock.owns_lock()) {
                reflectedLock.lock();
            }
            const auto position = static_cast<std::size_t>(index - kBuiltinCount);
            if (position < m.reflected.size()) {
                return Source{m.reflected[position].storage, m.reflected[position].bytes(), index};
            }
        }
        return Source{};
    };
    const auto flagged = [&](std::int32_t index) {
        return index < kBuiltinCount
                   ? m.builtinChanged(index)
                   : m.reflectedChanged[static_cast<std::size_t>(index - kBuiltinCount)] != 0;
    };

    // Flags are cleared once every slot is packed: a constant two slots list stays changed for both.
    std::uint32_t packed = 0;
    for (int slot = 0; slot < kBufferCount; ++slot) {
        const Shader::ConstantIndexList* list = shader->currentIndexList(slot);
        if (list == nullptr || list->empty()) {
            if (m.committedLength[slot] != 0) {
                m.forgetCommitted(slot);
            }
            continue;
        }
        const std::size_t entries = list->size();
        ConstantBuffer& target = _buffers[static_cast<std::size_t>(slot)];
        if (m.committedBuiltins[slot] && entries == m.committedLength[slot] &&
            std::equal(list->begin(), list->end(), m.lastCommitted[slot])) {
            // The built-ins of the last pack in the same places: only the changed ones are copied.
            bool changed = false;
            for (std::size_t i = 0; i < entries; ++i) {
                const std::int32_t index = (*list)[i];
                if (index >= 0 && m.builtinChanged(index)) {
                    copyConstant(target.shadow() + m.committedOffsets[slot][i], m.builtinValue(index),
                                 kBuiltins[index].size);
                    changed = true;
                }
            }
            if (changed) {
                packed |= 1u << slot;
                target.upload(target.shadow(), slot, slot);
            }
            continue;
        }
        std::uint64_t total = 0;
        // Only 32 entries are remembered: a longer list always counts as changed.
        bool samePrefix = entries <= static_cast<std::size_t>(kListLength);
        bool changed = !samePrefix;
        bool builtinsOnly = true;
        for (std::size_t i = 0; i < entries; ++i) {
            const std::int32_t index = (*list)[i];
            const Source s = sourceOf(index);
            total += s.size;
            builtinsOnly = builtinsOnly && index < kBuiltinCount;
            if (samePrefix && m.lastCommitted[slot][i] != index) {
                samePrefix = false;
                changed = true;
            }
            if (!changed && s.size != 0 && flagged(s.index)) {
                changed = true;
            }
        }
        if (total == 0 || !changed) {
            continue;
        }
        if (total > target.size()) {
            // Packing on would write past the shadow; the slot keeps what it had.
            if (!m.oversizeLogged[slot]) {
                m.oversizeLogged[slot] = true;
                DebugPrintf(
                    "ConstantEngine::commit: slot %d needs %llu bytes, its buffer has %u; not uploaded\n",
                    slot, static_cast<unsigned long long>(total), target.size());
            }
            continue;
        }
        std::uint8_t* out = target.shadow();
        for (std::size_t i = 0; i < entries; ++i) {
            const Source s = sourceOf((*list)[i]);
            if (i < static_cast<std::size_t>(kListLength)) {
                m.committedOffsets[slot][i] = static_cast<std::uint32_t>(out - target.shadow());
            }
            if (s.size == 0) {
                continue;
            }
            if (s.bytes != nullptr) {
                copyConstant(out, s.bytes, s.size);
            } else {
                std::memset(out, 0, s.size); // a reflected constant whose storage did not fit its block
            }
            out += s.size;
        }
        packed |= 1u << slot;
        const std::size_t kept = std::min(entries, static_cast<std::size_t>(kListLength));
        std::copy_n(list->data(), kept, m.lastCommitted[slot]);
        std::fill(m.lastCommitted[slot] + kept, m.lastCommitted[slot] + kListLength, -1);
        m.committedLength[slot] = entries;
        // A reflected constant may be registered again with another size: such a list always packs whole.
        m.committedBuiltins[slot] = builtinsOnly && entries <= static_cast<std::size_t>(kListLength);
        target.upload(target.shadow(), slot, slot);
    }
    for (int slot = 0; packed != 0; ++slot, packed >>= 1) {
        if ((packed & 1u) == 0) {
            continue;
        }
        for (const std::int32_t index : *shader->currentIndexList(slot)) {
            if (const Source s = sourceOf(index); s.size != 0) {
                if (index < kBuiltinCount) {
                    m.clearBuiltin(index);
                } else {
                    m.reflectedChanged[static_cast<std::size_t>(index - kBuiltinCount)] = 0;
                }
            }
        }
    }
    m.notePlaces(_buffers);
}

void ConstantEngine::markAllDirty() {
    Impl& m = *_impl;
    for (int i = 0; i < kBuiltinCount; ++i) {
        m.flagBuiltin(i);
    }
    m.placesValid = false;
    {
        std::lock_guard lock(m.reflectedMutex);
        for (std::uint32_t& flag : m.reflectedChanged) {
            flag |= kUploadBit;
        }
    }
    for (int slot = 0; slot < kBufferCount; ++slot) {
        m.forgetCommitted(slot);
    }
}

bool ConstantEngine::registerReflected(const char* name, std::uint64_t elementSize, std::uint64_t count) {
    if (name == nullptr) {
        return false;
    }
    Impl& m = *_impl;
    const std::uint32_t hash = hashName(name);
    std::lock_guard lock(m.reflectedMutex);
    if (m.reflectedBlock == nullptr || m.isBuiltinHash(hash) || m.findReflected(hash, nullptr) != nullptr) {
        return false;
    }
    Impl::Reflected r;
    r.name = name;
    r.elementSize = elementSize;
    r.elementCount = count;
    r.hash = hash;
    // A product that overflows cannot fit any block.
    if (elementSize == 0 || count <= UINT64_MAX / elementSize) {
        r.storage = m.carve(elementSize * count, 1);
    } else {
        r.elementCount = 0;
    }
    m.reflected.push_back(std::move(r));
    m.reflectedChanged.push_back(0);
    return true;
}

void* ConstantEngine::setReflectedStorage(void* block, std::uint64_t size) {
    Impl& m = *_impl;
    std::lock_guard lock(m.reflectedMutex);
    void* previous = m.reflectedBlock;
    m.reflectedBlock = static_cast<std::uint8_t*>(block);
    m.reflectedSize = block != nullptr ? size : 0;
    m.reflectedCursor = 0;
    if (block == nullptr) {
        m.reflected.clear();
        m.reflectedChanged.clear();
        return previous;
    }
    for (Impl::Reflected& r : m.reflected) {
        std::uint8_t* place = m.carve(r.bytes(), 16);
        if (place != nullptr && r.storage != nullptr) {
            std::memmove(place, r.storage, r.bytes());
        } else if (place != nullptr) {
            std::memset(place, 0, r.bytes());
        }
        r.storage = place;
    }
    return previous;
}

std::uint64_t ConstantEngine::reflectedStorageNeeded() const {
    std::lock_guard lock(_impl->reflectedMutex);
    std::uint64_t bytes = 0;
    for (const Impl::Reflected& r : _impl->reflected) {
        bytes += (r.bytes() + 15) / 16 * 16;
    }
    return bytes;
}

void ConstantEngine::release() {
    _impl->placesValid = false;
    for (int slot = 0; slot < kBufferCount; ++slot) {
        _impl->forgetCommitted(slot);
    }
    for (ConstantBuffer& b : _buffers) {
        b.release();
    }
}

const void* ConstantEngine::valueOf(std::int32_t index) const {
    if (index >= 0 && index < kBuiltinCount) {
        return _impl->builtinValue(index);
    }
    std::lock_guard lock(_impl->reflectedMutex);
    const auto position = static_cast<std::size_t>(index - kBuiltinCount);
    return index >= kBuiltinCount && position < _impl->reflected.size() ? _impl->reflected[position].storage
                                                                        : nullptr;
}

std::uint32_t ConstantEngine::sizeOf(std::int32_t index) const {
    if (index >= 0 && index < kBuiltinCount) {
        return kBuiltins[index].size;
    }
    std::lock_guard lock(_impl->reflectedMutex);
    const auto position = static_cast<std::size_t>(index - kBuiltinCount);
    return index >= kBuiltinCount && position < _impl->reflected.size()
               ? static_cast<std::uint32_t>(_impl->reflected[position].bytes())
               : 0;
}

bool ConstantEngine::isChanged(std::int32_t index) const {
    if (index >= 0 && index < kBuiltinCount) {
        return _impl->builtinChanged(index);
    }
    std::lock_guard lock(_impl->reflectedMutex);
    const auto position = static_cast<std::size_t>(index - kBuiltinCount);
    return index >= kBuiltinCount && position < _impl->reflectedChanged.size() &&
           _impl->reflectedChanged[position] != 0;
}

std::int32_t ConstantEngine::lastCommitted(int slot, int position) const {
    if (slot < 0 || slot >= kBufferCount || position < 0 || position >= kListLength) {
        return -1;
    }
    return _impl->lastCommitted[slot][position];
}

std::int32_t ConstantEngine::reflectedCount() const {
    std::lock_guard lock(_impl->reflectedMutex);
    return static_cast<std::int32_t>(_impl->reflected.size());
}

} // namespace Xellib
