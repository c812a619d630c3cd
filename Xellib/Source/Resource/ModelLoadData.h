/*
 * Load record for one model, holding the model object and a name beside the inherited sizes.
 */
#pragma once

#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Resource/LoadData.h"

#include <string>

class CModelLoadData : public CLoadData {
public:
    void Query(const std::uint8_t* image, std::uint32_t size) override;

    Xellib::CQmd2 model;
    std::string name;
};
