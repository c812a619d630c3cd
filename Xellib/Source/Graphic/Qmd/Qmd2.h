#pragma once

#include <cstdint>
#include <memory>

namespace Xellib {

// A qmd2 model. Least form: until the model format is built, it records where its image and working
// block are and answers sizes that hold no sections.
class CQmd2 {
public:
    struct Impl {
        const std::uint8_t* image = nullptr;
        std::uint32_t imageSize = 0;
        void* block = nullptr;
    };
    struct Sections {
        std::uint32_t indexDataSize = 0;
        std::uint32_t vertexDataSize = 0;
    };

    CQmd2();
    virtual ~CQmd2();

    static std::uint32_t computeImageSize(const std::uint8_t* image, std::uint32_t size);
    static void parseSections(const std::uint8_t* image, std::uint32_t size, Sections& out);
    void construct(const std::uint8_t* image, std::uint32_t size, void* block, std::uint32_t flags);

    const Impl& impl() const noexcept { return *_impl; }

    // Joint records of 24 bytes, each beginning with the node's name hash.
    struct NodeTable {
        const std::uint8_t* entries = nullptr;
        std::int32_t count = 0;
    };
    // Least form: no table until the model format is built.
    NodeTable getNodeTable() const noexcept { return {}; }

private:
    std::unique_ptr<Impl> _impl;
};

} // namespace Xellib
