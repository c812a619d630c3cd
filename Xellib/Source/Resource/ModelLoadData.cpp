/*
 * Derives a model's work and device memory needs from the sections parsed out of its image.
 */
#include "Xellib/Source/Resource/ModelLoadData.h"

void CModelLoadData::Query(const std::uint8_t* image, std::uint32_t size) {
    this->image = image;
    imageSize = size;
    Xellib::CQmd2::Sections sections;
    Xellib::CQmd2::parseSections(sections, image, size);
    // Needs the sections filled by parseSections above.
    workSize = roundUpSize(Xellib::Qmd2::blockSize(sections), 16);
    workAlignment = 16;
    deviceAlignment = 256;
    deviceSize = roundUpSize(Xellib::Qmd2::stagingSize(sections), 256);
}
