#include "Xellib/Source/Resource/ModelLoadData.h"

void CModelLoadData::Query(const std::uint8_t* image, std::uint32_t size) {
    this->image = image;
    imageSize = size;
    workSize = roundUpSize(Xellib::CQmd2::computeImageSize(image, size), 16);
    workAlignment = 16;
    deviceAlignment = 256;
    Xellib::CQmd2::Sections sections;
    Xellib::CQmd2::parseSections(image, size, sections);
    const std::uint64_t indexBytes = roundUpSize(sections.indexDataSize, 16);
    const std::uint64_t vertexBytes = roundUpSize(sections.vertexDataSize, 16);
    deviceSize = roundUpSize(indexBytes + vertexBytes, 256);
}
