#include "SampleGame/BootDataTree.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The catalogue finds a file by its name alone, so a second file of one name would hide the first (two
// screens' packs of icons, one hiding the other's pictures): the tree refuses to write such a pair, and
// image packs of one name are written as one pack.
TEST(BootDataTree, NamesEachFileOnceAndMergesImagePacksOfOneName) {
    TestSupport::TempDir dir;
    TestSupport::BootDataTree twice;
    twice.extraFiles.push_back({"flow_index", "Other/flow_index.cat", {0, 0, 0, 0}});
    try {
        twice.write(dir.path());
        ADD_FAILURE() << "a second \"flow_index\" was written";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "the file list names \"flow_index\" twice");
    }

    TestSupport::BootDataTree merged;
    // The pause screen's own icon pack, named again with a picture of its own.
    merged.imagePacks["pausemenu_icon"] = {"itemIcon_01", "hud_only_icon"};
    EXPECT_NO_THROW(merged.write(dir.path()));
    std::map<std::string, std::vector<std::string>> packs = {{"a", {"x", "y"}}};
    TestSupport::MergeImagePacks(packs, {{"a", {"y", "z"}}, {"b", {"w"}}});
    EXPECT_EQ(packs, (std::map<std::string, std::vector<std::string>>{{"a", {"x", "y", "z"}}, {"b", {"w"}}}));
}

} // namespace
