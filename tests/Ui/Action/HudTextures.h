#pragma once

#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/Qmd2Writer.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Ui/UiBase.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <map>
#include <string>
#include <vector>

namespace UiTest {

// A model whose joint n draws node n with its own material and texture n, so a texture put on a joint
// shows in the element's texture set at entry n.
inline std::vector<std::uint8_t> texturedModelImage(const std::vector<std::string>& joints) {
    TestSupport::Qmd2Writer w;
    w.flags(0x0497);
    for (int i = 0; i < 3; ++i) {
        w.vertex(TestSupport::Qmd2Writer::Vertex{});
    }
    for (std::size_t i = 0; i < joints.size(); ++i) {
        w.joint(joints[i], {i == 0 ? 0.0f : 1.0f, 0.0f, 0.0f}, static_cast<std::int32_t>(i) - 1);
    }
    w.mesh({0, 1, 2});
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const auto n = static_cast<std::uint16_t>(i);
        w.textureRef(n, 0);
        w.material(TestSupport::Qmd2Writer::code("SKN0"), n, 1);
        w.node(0, 0, {TestSupport::Qmd2Writer::attach(2, n), TestSupport::Qmd2Writer::attach(3, 0)});
    }
    w.bounds({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    return w.build();
}

// Named one-image texture packs, and what an element shows on a joint by texture name.
class HudTextures {
public:
    void add(const std::string& pack, const std::vector<std::string>& textures) {
        for (const std::string& name : textures) {
            _packs[pack].add(name, "qmt2", TestSupport::dataTextureImage(1));
            _names[Xellib::hashName(name)] = name;
        }
    }
    // Each pack into the writers of the fixture's catalogue.
    template <typename Packs> void writeInto(Packs& packs) {
        for (auto& [name, pack] : _packs) {
            packs[name] = pack;
        }
    }
    // The name of the texture of the packs that the element's joint shows; empty for none of them.
    std::string shown(CUiBase& element, CFileCatalog& catalog, const char* joint) const {
        const std::int32_t index = element.GetJointIndex(joint);
        const Xellib::TextureRecord* record = index >= 0 ? element.GetTextureSet().getRecord(index) : nullptr;
        for (const auto& [pack, writer] : _packs) {
            const CFileCatalog::Entry* entry = catalog.Find(CHashWrap(pack.c_str()));
            if (entry == nullptr || !entry->dataPackHandle.isLoaded()) {
                continue;
            }
            for (const auto& [hash, texture] : entry->GetDataPack().GetTextures()) {
                if (record != nullptr && texture->getRecord(0) == record) {
                    return name(hash.GetHash());
                }
            }
        }
        return "";
    }

private:
    std::string name(std::uint32_t hash) const {
        const auto found = _names.find(hash);
        return found != _names.end() ? found->second : "?";
    }
    std::map<std::string, TestSupport::DataPackWriter> _packs;
    std::map<std::uint32_t, std::string> _names;
};

} // namespace UiTest
