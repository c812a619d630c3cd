#pragma once

#include "Game/Placement/Placement.h"
#include "SampleGame/Writers/PlacementWriter.h"
#include "Xellib/Source/Resource/DataPack.h"

#include <cstdint>
#include <vector>

namespace PlacementTest {

// A stage's placement: the blocks in a pack kept alive with the lists read from it.
struct PlacementStage {
    explicit PlacementStage(const std::vector<std::vector<std::uint8_t>>& blocks)
        : image(TestSupport::placementPack(blocks)) {
        head.load(image.data(), static_cast<std::uint32_t>(image.size()));
        ReadPlacement(lists, head);
    }
    std::vector<std::uint8_t> image;
    DataPack::Head head;
    PlacementLists lists;
};

} // namespace PlacementTest
