/*
 * Checks what happens when one swap chain replaces another as the current one. Two test chains
 * append their activate and deactivate calls to one shared string, so comparing that string after
 * each install shows both which calls were made and in what order.
 */
#include "Xellib/Source/Graphic/SwapChain.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes "+name" on activate and "-name" on deactivate into a shared journal.
class JournalSwapChain : public Xellib::SwapChain {
public:
    JournalSwapChain(std::string& journal, char name) : _journal(journal), _name(name) {}
    void activate() override { _journal += std::string("+") + _name; }
    void deactivate() override { _journal += std::string("-") + _name; }
    std::int32_t reservedQuery0() const override { return 0; }
    std::int32_t reservedQuery1() const override { return -1; }
    std::int32_t reservedQuery2() const override { return 0; }
    std::int32_t reservedQuery3() const override { return -1; }

private:
    std::string& _journal;
    char _name;
};

} // namespace

TEST(SwapChain, InstallingDeactivatesThePreviousAndActivatesTheNew) {
    // The current chain is shared by the whole process, so it is saved here and put back at the
    // end, before the local chains are destroyed. Clearing it first keeps calls for an earlier
    // chain out of the journal.
    Xellib::SwapChain* const before = Xellib::getCurrentSwapChain();
    Xellib::setCurrentSwapChain(nullptr);
    std::string journal;
    JournalSwapChain a(journal, 'a');
    JournalSwapChain b(journal, 'b');

    struct Step {
        Xellib::SwapChain* install;
        const char* journal;
    };
    const Step steps[] = {
        {&a, "+a"},     // the first install activates too
        {&a, "+a-a+a"}, // making the same one current again hands over to itself
        {&b, "+a-a+a-a+b"},
        {nullptr, "+a-a+a-a+b-b"},
    };
    for (const Step& step : steps) {
        Xellib::setCurrentSwapChain(step.install);
        EXPECT_EQ(Xellib::getCurrentSwapChain(), step.install);
        EXPECT_EQ(journal, step.journal);
    }
    Xellib::setCurrentSwapChain(before);
}
