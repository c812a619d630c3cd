/*
 * Gathers model parts in plain vectors through small adders, then lays them out as one binary
 * image in build(). Most adders return the index of the new entry, which the caller can put into
 * later parts. build() reserves a zeroed header, appends each section that has content and patches
 * its offset, and for most sections its count, back into the header. Flags choose the vertex
 * layout and index width; the version decides on key frames, rest tables and float uvs. Both are
 * read only in build(), so setters and adders can be called in any order.
 */
#pragma once

#include "SampleGame/Writers/ByteWriter.h"
#include "Xellib/Source/System/HashName.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

// Builds qmd2 model images in the documented layout: the 160-byte header, the extension block when
// the model has joints, palettes or the flag, the stream table when the vertices are not interleaved,
// then the sections. Header-only so benchmarks can build their models too.
class Qmd2Writer {
public:
    // Header field offsets, for tests that corrupt an image.
    enum Field : std::size_t {
        // The fields ending in At hold byte offsets from the start of the image and stay 0 when
        // their section is empty. kExtension is the first byte after the header.
        kNodesAt = 40,
        kTransformsAt = 44,
        kAnimationsAt = 48,
        kAttachmentsAt = 52,
        kMaterialsAt = 56,
        kChannelsAt = 60,
        kKeysAt = 68,
        kMeshesAt = 72,
        kTrianglesAt = 76,
        kTextureRefsAt = 88,
        kVerticesAt = 92,
        kNodeCount = 104,
        kMaterialCount = 120,
        kKeyCount = 132,
        kMeshCount = 136,
        kVertexCount = 156,
        kExtension = 160,
    };
    // With count 0, word holds the bits of a constant float; otherwise word is the index of the
    // first of count keys in the shared key list.
    struct Channel {
        std::uint32_t count = 0;
        std::uint32_t word = 0;
    };
    // Holds every possible attribute, but writeVertex() stores only those chosen by the flags. The
    // default weights put full influence on the first index.
    struct Vertex {
        std::array<float, 3> position{};
        std::array<std::uint8_t, 4> weights{255, 0, 0, 0};
        std::array<std::uint8_t, 4> indices{};
        std::array<std::uint8_t, 4> weights1{};
        std::array<std::uint8_t, 4> indices1{};
        std::array<float, 3> normal{0, 0, 1};
        std::array<float, 3> tangent{1, 0, 0};
        std::array<float, 3> binormal{0, 1, 0};
        std::array<std::array<float, 4>, 3> colours{{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}};
        std::array<std::array<float, 2>, 3> uvs{};
    };
    // Where sections went in the last build.
    struct Offsets {
        // An offset of 0 means the section was absent.
        std::size_t nodes = 0, attachments = 0, materials = 0, channels = 0, keys = 0, meshes = 0,
                    triangles = 0, vertices = 0, joints = 0, animations = 0, textureRefs = 0;
    };

    // The kind takes the top 4 bits and the index the low 12, so attach(2, 5) gives 0x2005. An
    // index above 4095 loses its upper bits.
    static std::uint16_t attach(std::uint16_t kind, std::uint16_t index) {
        return static_cast<std::uint16_t>((kind << 12) | (index & 0xFFF));
    }
    // Takes exactly four characters plus the terminator and puts the first in the lowest byte:
    // "ABCD" gives 0x44434241. The casts to unsigned bytes prevent sign extension.
    static std::uint32_t code(const char (&text)[5]) {
        return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
               std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
    }

    // Replaces the whole default set rather than adding to it. build() adds 0x2000 itself when
    // there is an extension block.
    Qmd2Writer& flags(std::uint16_t f) {
        _flags = f;
        return *this;
    }
    // Versions from 513 store key frames; from 514 they also get the joint rest tables and may use
    // float uvs.
    Qmd2Writer& version(std::uint16_t v) {
        _version = v;
        return *this;
    }
    // Goes only into the header and changes nothing else in the image.
    Qmd2Writer& paletteMode(std::uint16_t m) {
        _paletteMode = m;
        return *this;
    }
    // Stored as given, not computed from the vertices; all six values are zero unless this is
    // called.
    Qmd2Writer& bounds(std::array<float, 3> minimum, std::array<float, 3> maximum) {
        _bounds = {minimum[0], minimum[1], minimum[2], maximum[0], maximum[1], maximum[2]};
        return *this;
    }
    Qmd2Writer& extension() {
        _forceExtension = true;
        return *this;
    }

    // kind 1 = static transform record, 2 = animation record, other = none.
    int node(std::uint8_t kind, std::int32_t recordIndex, std::vector<std::uint16_t> attachments) {
        // Only the list itself is kept here; its start in the shared attachment section is worked
        // out in build().
        _nodes.push_back(Node{kind, recordIndex, std::move(attachments)});
        return static_cast<int>(_nodes.size() - 1);
    }
    int transform(std::array<float, 3> t, std::array<float, 3> r, std::array<float, 3> s) {
        std::array<float, 9> v{t[0], t[1], t[2], r[0], r[1], r[2], s[0], s[1], s[2]};
        _transforms.push_back(v);
        return static_cast<int>(_transforms.size() - 1);
    }
    // Ten channels: translation, rotation, scale, visibility.
    int animation(const std::array<Channel, 10>& channels) {
        _animations.push_back(channels);
        return static_cast<int>(_animations.size() - 1);
    }
    static Channel constant(float v) {
        // Copies the bits without converting: constant(1.0f) gives count 0 and word 0x3F800000.
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return Channel{0, bits};
    }
    // Keys (frame, value); dense images ignore the frames.
    Channel keyed(const std::vector<std::pair<std::uint16_t, float>>& keys) {
        // Must be taken before the insert, while the size of _keys is still the index of the first
        // new key. Three keys added after five give {3, 5}. Pass at least one key, since count 0
        // marks a constant.
        const Channel c{static_cast<std::uint32_t>(keys.size()), static_cast<std::uint32_t>(_keys.size())};
        _keys.insert(_keys.end(), keys.begin(), keys.end());
        return c;
    }
    // Uses each value's position as its frame, so {5, 6} becomes the keys (0, 5) and (1, 6).
    Channel dense(const std::vector<float>& values) {
        std::vector<std::pair<std::uint16_t, float>> keys;
        for (std::size_t i = 0; i < values.size(); ++i) {
            keys.emplace_back(static_cast<std::uint16_t>(i), values[i]);
        }
        return keyed(keys);
    }
    int material(std::uint32_t shaderCode, std::uint16_t firstTexture = 0, std::uint16_t textureCount = 0,
                 std::uint16_t firstParam = 0, std::uint16_t paramCount = 0) {
        _materials.push_back(Material{shaderCode, firstTexture, textureCount, firstParam, paramCount});
        return static_cast<int>(_materials.size() - 1);
    }
    // Takes a channel made by constant(), keyed() or dense(); its keys share one list with the
    // animation keys.
    int materialChannel(Channel c) {
        _channels.push_back(c);
        return static_cast<int>(_channels.size() - 1);
    }
    int textureRef(std::uint16_t index, std::uint8_t usage, std::uint8_t slot = 0) {
        _textureRefs.push_back(TextureRef{index, usage, slot});
        return static_cast<int>(_textureRefs.size() - 1);
    }
    // Triangles appended to the index data; returns the mesh index.
    int mesh(const std::vector<std::uint32_t>& indices) {
        // Both numbers count triangles, not indices: 6 indices added after 12 give {2, 4}. Pass a
        // multiple of three, or the starts of later meshes no longer match the index data.
        _meshes.push_back(
            {static_cast<std::int32_t>(indices.size() / 3), static_cast<std::int32_t>(_indices.size() / 3)});
        _indices.insert(_indices.end(), indices.begin(), indices.end());
        return static_cast<int>(_meshes.size() - 1);
    }
    int vertex(const Vertex& v) {
        _vertices.push_back(v);
        return static_cast<int>(_vertices.size() - 1);
    }
    // Palettes carry no data, so a count is enough; the first call returns 0.
    int palette() { return _paletteCount++; }
    // Joints with their inverse bind matrix (row-major, the program's convention) and rest rotation.
    int joint(const std::string& name, std::array<float, 3> t, std::int32_t parent,
              const std::array<float, 16>& inverseBind = identity(), std::int16_t restIndex = -1) {
        // Only the hash of the name is kept. The parent is stored unchecked, so a joint may name
        // one that is added later.
        _joints.push_back(Joint{Xellib::hashName(name.c_str()), t, parent, inverseBind, restIndex});
        return static_cast<int>(_joints.size() - 1);
    }
    // The n-th call fills the n-th entry of a table with one entry per joint; extra rotations are
    // not written.
    Qmd2Writer& restRotation(std::array<float, 3> euler) {
        _restRotations.push_back(euler);
        return *this;
    }
    // The matrices are left out, and their offset and count in the extension block stay 0.
    Qmd2Writer& withoutInverseBinds() {
        _inverseBinds = false;
        return *this;
    }
    static std::array<float, 16> identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

    // Filled by build(), and the referenced object is overwritten by the next build().
    const Offsets& offsets() const { return _offsets; }

    std::vector<std::uint8_t> build() {
        ByteWriter w;
        // Joints or palettes switch the extension on by themselves, because their offsets have
        // nowhere else to go.
        const bool ext = _forceExtension || !_joints.empty() || _paletteCount != 0;
        const std::uint16_t flags = static_cast<std::uint16_t>(_flags | (ext ? 0x2000 : 0));
        const bool sparse = _version >= 513;
        // The header comes first as zeros, so later patches have bytes to land on and unset fields
        // read 0.
        w.zeros(160);
        w.patchU16(6, flags);
        w.patchU16(8, _paletteMode);
        w.patchU16(10, _version);
        for (std::size_t i = 0; i < _bounds.size(); ++i) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &_bounds[i], 4);
            // The six floats fill bytes 16 to 39, right up to kNodesAt.
            w.patchU32(16 + 4 * i, bits);
        }
        if (ext) {
            // Must directly follow the header, because writeExtension() patches its fields at
            // fixed distances from kExtension.
            w.zeros(40);
        }
        if ((flags & 0x0001) == 0) {
            // These bytes push the first section back and stay zero, as nothing patches them
            // later.
            w.zeros(44);
        }
        // Aligns before reading the size, so the stored offset is the section's first byte and not
        // its padding. Sections of 16-bit values can end off a 4-byte boundary.
        const auto place = [&](std::size_t field) {
            w.align(4);
            const std::size_t at = w.size();
            w.patchU32(field, static_cast<std::uint32_t>(at));
            return at;
        };
        const auto count = [&](std::size_t field, std::size_t n) {
            w.patchU32(field, static_cast<std::uint32_t>(n));
        };
        // Clears the results of an earlier build, so that sections absent this time report 0.
        _offsets = Offsets{};

        // Flattens the lists of all nodes while the node records are written. Nodes with 2, 0 and
        // 3 attachments store the starts 0, 2 and 2.
        std::vector<std::uint16_t> attachments;
        if (!_nodes.empty()) {
            _offsets.nodes = place(kNodesAt);
            for (const Node& n : _nodes) {
                // A node record is 44 bytes: attachment count at 24, kind at 27, first attachment
                // at 28, record index at 40.
                w.zeros(24);
                w.u16(static_cast<std::uint16_t>(n.attachments.size()));
                w.u8(0);
                w.u8(n.kind);
                w.i32(static_cast<std::int32_t>(attachments.size()));
                w.zeros(8);
                w.i32(n.record);
                attachments.insert(attachments.end(), n.attachments.begin(), n.attachments.end());
            }
            count(kNodeCount, _nodes.size());
        }
        if (!_transforms.empty()) {
            place(kTransformsAt);
            // Nine floats, 36 bytes per record, in the order translation, rotation, scale.
            for (const auto& t : _transforms) {
                for (float f : t) {
                    w.f32(f);
                }
            }
            count(108, _transforms.size());
        }
        if (!_animations.empty()) {
            _offsets.animations = place(kAnimationsAt);
            for (const auto& a : _animations) {
                // Ten channels of 8 bytes make an 80-byte record.
                for (const Channel& c : a) {
                    w.u32(c.count);
                    w.u32(c.word);
                }
            }
            count(112, _animations.size());
        }
        // No total is stored for this section; each node record carries its own start and count.
        if (!attachments.empty()) {
            _offsets.attachments = place(kAttachmentsAt);
            for (std::uint16_t a : attachments) {
                w.u16(a);
            }
        }
        if (!_materials.empty()) {
            _offsets.materials = place(kMaterialsAt);
            for (const Material& m : _materials) {
                // A material record is 20 bytes, with the shader code at byte 4 and the two ranges
                // from byte 8.
                w.u32(0);
                w.u32(m.code);
                w.u16(m.firstTexture);
                w.u16(m.textureCount);
                w.u16(m.firstParam);
                w.u16(m.paramCount);
                w.u32(0);
            }
            count(kMaterialCount, _materials.size());
        }
        if (!_channels.empty()) {
            _offsets.channels = place(kChannelsAt);
            for (const Channel& c : _channels) {
                w.u32(c.count);
                w.u32(c.word);
            }
            count(124, _channels.size());
        }
        if (!_keys.empty()) {
            _offsets.keys = place(kKeysAt);
            for (const auto& [frame, value] : _keys) {
                // Keys take 8 bytes in both forms; below version 513 the frame is written as 0 and
                // only the order of the keys tells their time.
                w.u16(sparse ? frame : 0);
                w.u16(0);
                w.f32(value);
            }
            count(kKeyCount, _keys.size());
        }
        if (!_meshes.empty()) {
            _offsets.meshes = place(kMeshesAt);
            for (const auto& [n, first] : _meshes) {
                w.i32(n);
                w.i32(first);
            }
            count(kMeshCount, _meshes.size());
        }
        // The header gets no index count; the mesh records hold the triangle counts.
        if (!_indices.empty()) {
            _offsets.triangles = place(kTrianglesAt);
            for (std::uint32_t i : _indices) {
                if ((flags & 0x0800) != 0) {
                    w.u32(i);
                } else {
                    // Without flag 0x0800 only the low 16 bits are kept, so indices must stay
                    // below 65536.
                    w.u16(static_cast<std::uint16_t>(i));
                }
            }
        }
        if (!_textureRefs.empty()) {
            _offsets.textureRefs = place(kTextureRefsAt);
            for (const TextureRef& t : _textureRefs) {
                // A texture reference is 12 bytes: index at 4, usage at 7, slot at 11.
                w.u32(0);
                w.u16(t.index);
                w.u8(0);
                w.u8(t.usage);
                w.zeros(3);
                w.u8(t.slot);
            }
            count(152, _textureRefs.size());
        }
        if (!_vertices.empty()) {
            _offsets.vertices = place(kVerticesAt);
            for (const Vertex& v : _vertices) {
                // The vertex size follows from flags and version and is not stored. The default
                // flags give 24 bytes: position 12, then normal, colour and uv 4 each.
                writeVertex(w, v, flags);
            }
            count(kVertexCount, _vertices.size());
        }
        // Comes last because its sections are appended like the others, while their offsets go
        // into the block reserved near the start.
        if (ext) {
            writeExtension(w, place);
        }
        // Only the local buffer is given away; the gathered parts remain, so more can be added and
        // build() called again.
        return std::move(w.bytes());
    }

private:
    struct Node {
        std::uint8_t kind;
        std::int32_t record;
        std::vector<std::uint16_t> attachments;
    };
    struct Material {
        std::uint32_t code;
        std::uint16_t firstTexture, textureCount, firstParam, paramCount;
    };
    struct TextureRef {
        std::uint16_t index;
        std::uint8_t usage, slot;
    };
    struct Joint {
        std::uint32_t hash;
        std::array<float, 3> t;
        std::int32_t parent;
        std::array<float, 16> inverseBind;
        std::int16_t restIndex;
    };

    static std::uint8_t unitByte(float v) {
        // Maps -1 to 0, 0 to 128 (127.5 rounded up) and 1 to 255. There is no clamping, so
        // components must lie within -1 to 1.
        return static_cast<std::uint8_t>(std::lround((v + 1.0f) * 0.5f * 255.0f));
    }

    // The order of attributes is fixed by this function and does not follow the order of the flag
    // bits.
    void writeVertex(ByteWriter& w, const Vertex& v, std::uint16_t flags) const {
        if ((flags & 0x0002) != 0) {
            for (float f : v.position) {
                w.f32(f);
            }
        }
        const auto bytes4 = [&](const std::array<std::uint8_t, 4>& b) {
            for (std::uint8_t x : b) {
                w.u8(x);
            }
        };
        if ((flags & 0x0400) != 0) {
            bytes4(v.weights);
            bytes4(v.indices);
        }
        if ((flags & 0x8000) != 0) {
            bytes4(v.weights1);
            bytes4(v.indices1);
        }
        const auto unit = [&](const std::array<float, 3>& n) {
            for (float f : n) {
                w.u8(unitByte(f));
            }
            // Pads the three components to 4 bytes.
            w.u8(0);
        };
        if ((flags & 0x0004) != 0) {
            unit(v.normal);
        }
        // One flag covers both vectors, so they add 8 bytes together.
        if ((flags & 0x0008) != 0) {
            unit(v.tangent);
            unit(v.binormal);
        }
        // Tests 0x0080, 0x0100 and 0x0200 in turn and stops at the first clear bit, so a later set
        // is written only if all earlier ones are.
        for (int c = 0; c < 3 && (flags & (0x0080 << c)) != 0; ++c) {
            for (float f : v.colours[static_cast<std::size_t>(c)]) {
                w.u8(static_cast<std::uint8_t>(std::lround(f * 255.0f)));
            }
        }
        // The flag alone is not enough: below version 514 uvs are written as 16-bit values
        // regardless.
        const bool floats = (flags & 0x1000) != 0 && _version >= 514;
        for (int t = 0; t < 3 && (flags & (0x0010 << t)) != 0; ++t) {
            for (float f : v.uvs[static_cast<std::size_t>(t)]) {
                if (floats) {
                    w.f32(f);
                } else {
                    // Fixed point with 1024 steps per unit: 0.5 is stored as 512. Values must stay
                    // below 32 to fit.
                    w.i16(static_cast<std::int16_t>(std::lround(f * 1024.0f)));
                }
            }
        }
    }

    // A template because place is a lambda of build(), whose type has no name; sharing it keeps
    // the same alignment rule for these sections.
    template <class Place> void writeExtension(ByteWriter& w, Place& place) {
        const std::size_t e = kExtension;
        const auto count = [&](std::size_t field, std::size_t n) {
            w.patchU32(e + field, static_cast<std::uint32_t>(n));
        };
        if (_paletteCount != 0) {
            place(e + 0);
            w.zeros(std::size_t(_paletteCount) * 8);
            count(16, std::size_t(_paletteCount));
        }
        // A model may have palettes but no joints; the joint fields then stay 0.
        if (_joints.empty()) {
            return;
        }
        if (_inverseBinds) {
            place(e + 8);
            for (const Joint& j : _joints) {
                // Stored transposed relative to the program's row-major convention.
                for (int c = 0; c < 4; ++c) {
                    for (int r = 0; r < 4; ++r) {
                        // With the column in the outer loop, elements 12, 13 and 14 of the matrix
                        // land at positions 3, 7 and 11.
                        w.f32(j.inverseBind[std::size_t(r * 4 + c)]);
                    }
                }
            }
            count(24, _joints.size());
        }
        _offsets.joints = place(e + 12);
        for (const Joint& j : _joints) {
            // A joint record is 24 bytes: hash, three floats, parent and two 16-bit words.
            w.u32(j.hash);
            for (float f : j.t) {
                w.f32(f);
            }
            w.i32(j.parent);
            w.i16(7); // pose binding index: the loader overwrites it
            w.u16(0);
        }
        count(28, _joints.size());
        if (_version >= 514) {
            place(e + 32);
            for (const Joint& j : _joints) {
                w.i16(j.restIndex);
            }
            // Realigns after the 16-bit table, which ends 2 bytes off when the number of joints is
            // odd.
            place(e + 36);
            for (std::size_t i = 0; i < _joints.size(); ++i) {
                // Joints without a rotation of their own get zeros, so the table length always
                // matches the joint count.
                const auto r = i < _restRotations.size() ? _restRotations[i] : std::array<float, 3>{};
                for (float f : r) {
                    w.f32(f);
                }
            }
        }
    }

    std::array<float, 6> _bounds{};
    // By default interleaved, with position, normal, one colour and one uv set.
    std::uint16_t _flags = 0x0001 | 0x0002 | 0x0004 | 0x0080 | 0x0010;
    std::uint16_t _version = 514;
    std::uint16_t _paletteMode = 0;
    bool _forceExtension = false;
    bool _inverseBinds = true;
    std::vector<Node> _nodes;
    std::vector<std::array<float, 9>> _transforms;
    std::vector<std::array<Channel, 10>> _animations;
    // Channels refer to keys by index, so entries may only be appended, never reordered or
    // removed.
    std::vector<std::pair<std::uint16_t, float>> _keys;
    std::vector<Material> _materials;
    std::vector<Channel> _channels;
    std::vector<TextureRef> _textureRefs;
    // Triangle count, then first triangle.
    std::vector<std::pair<std::int32_t, std::int32_t>> _meshes;
    std::vector<std::uint32_t> _indices;
    std::vector<Vertex> _vertices;
    std::vector<Joint> _joints;
    std::vector<std::array<float, 3>> _restRotations;
    int _paletteCount = 0;
    Offsets _offsets;
};

} // namespace TestSupport
