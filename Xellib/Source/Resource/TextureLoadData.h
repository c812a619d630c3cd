/*
 * Holds a texture beside the size query that measures its pack.
 */
#pragma once

#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Resource/LoadData.h"

class CTextureLoadData : public CLoadData {
public:
    void Query(const std::uint8_t* image, std::uint32_t size) override;

    Xellib::DataTexture texture;
};
