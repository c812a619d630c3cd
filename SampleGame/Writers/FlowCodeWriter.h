#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

// A small assembler for flow code blocks: an optional table of entry offsets, then instructions whose
// variable names and texts go to a string pool behind the code and whose jumps name labels; offsets
// are resolved when the block is built.
class FlowCodeWriter {
public:
    enum Type : std::uint32_t { kU8 = 0, kI8 = 1, kI16 = 2, kI32 = 3, kF32 = 4 };
    enum Compare : std::uint32_t { kEq = 0, kNe = 1, kLt = 2, kLe = 3, kGt = 4, kGe = 5 };

    // A command argument: a 32-bit value, or a text placed in the pool and given as an offset.
    struct Arg {
        Arg(std::int32_t number) : value(number) {}
        static Arg text(std::string content) {
            Arg arg(0);
            arg.isText = true;
            arg.content = std::move(content);
            return arg;
        }
        std::int32_t value = 0;
        bool isText = false;
        std::string content;
    };

    // entries > 0 starts the block with that many offset words (all 0 until entry() marks them).
    explicit FlowCodeWriter(int entries = 0);

    // Entry k of the table starts at the next instruction.
    FlowCodeWriter& entry(int k);
    FlowCodeWriter& label(const std::string& name);

    FlowCodeWriter& nop();
    FlowCodeWriter& end();
    FlowCodeWriter& mov(Type type, const std::string& name, std::uint32_t value);
    FlowCodeWriter& movFloat(const std::string& name, float value);
    FlowCodeWriter& add(Type type, const std::string& name, std::uint32_t value);
    FlowCodeWriter& movV(Type type, const std::string& destination, const std::string& source);
    FlowCodeWriter& addV(Type type, const std::string& destination, const std::string& source);
    FlowCodeWriter& subV(Type type, const std::string& destination, const std::string& source);
    // Jumps to the label when the test fails.
    FlowCodeWriter& ifJump(Type type, Compare compare, const std::string& name, std::uint32_t value,
                           const std::string& label);
    // Set indices of the flow commands the sample scripts use.
    static constexpr int kIsPlayingRealTimeDemo = 27;
    static constexpr int kPlayRealTimeDemo = 39;
    static constexpr int kSave = 49;
    static constexpr int kAppearGroup = 52;
    static constexpr int kGetEnemyAllDisappear = 64;
    // The whole set, in order, for scripts that use the rest.
    enum : int {
        kDumpVariable = 0,
        kPrint = 1,
        kGetRandom = 2,
        kGetSecondInStep = 3,
        kGetSecondInStage = 4,
        kAppearChara = 5,
        kDisappearChara = 6,
        kInjectCharaAction = 7,
        kGetWeaponSharpness = 8,
        kSetItemToChara = 9,
        kGetRemainChara = 10,
        kGetHpRate = 11,
        kGetPlayerHpRate = 12,
        kEnableObject = 13,
        kDisableObject = 14,
        kStartObjectAnim = 15,
        kSetItemToObject = 16,
        kGetChainCount = 17,
        kGetMaxChainCount = 18,
        kGetKillCount = 19,
        kGetDistanceToChara = 20,
        kContainsAreaEvent = 21,
        kCallIntention = 22,
        kCallIntentionClear = 23,
        kNotifyAchieve = 24,
        kCallIndicator = 25,
        kOutIndicator = 26,
        kNotifyClearSubMission = 28,
        kCallInActionAdventure = 29,
        kControlRemainTimeUi = 30,
        kSetRateForAddGauge = 31,
        kGetDistanceEventToChara = 32,
        kAddEntireGauge = 33,
        kSetBanBehavior = 34,
        kPlayBgm = 35,
        kStopBgm = 36,
        kPauseBgm = 37,
        kResumeBgm = 38,
        kCallTutorial = 40,
        kOpenedTutorial = 41,
        kCallFade = 42,
        kSetPlayerPosition = 43,
        kBeginFrameCount = 44,
        kGetFrameCount = 45,
        kSendMail = 46,
        kAppearBarrier = 47,
        kDisappearBarrier = 48,
        kForceAction = 50,
        kTalk = 51,
        kGetRemainGroup = 53,
        kDisAppearGroup = 54,
        kRandSpanAppear = 55,
        kSetButtleAILimit = 56,
        kSetExtraAILimit = 57,
        kChangeButtleAI = 58,
        kChangeExtraAI = 59,
        kChangeArea = 60,
        kGetAreaID = 61,
        kSetClearFlow = 62,
        kOpenAction = 63,
        kNextSurvivalWave = 65,
        kSendToPlayer = 66,
        kCallClearEffect = 67,
        kIsPlayingClearEffect = 68,
        kEndOfStage = 69,
        kPlayBgm2 = 70,
        kUnlockAchieve = 71,
        kRequestChapterName = 72,
        kDeleteFileResource = 73,
        kSendEvent = 74,
    };

    // A flow command by its set index (opcode index + 8).
    FlowCodeWriter& command(int index, const std::vector<Arg>& args = {});
    // A raw word, for damaged code.
    FlowCodeWriter& word(std::uint32_t value);

    // Offset of the next instruction from the block's start.
    std::uint32_t position() const { return static_cast<std::uint32_t>(_code.size()); }

    std::vector<std::uint8_t> build() const;

private:
    struct Fix {
        std::uint32_t at;     // where the offset word goes
        std::uint32_t header; // the instruction it is relative to
        bool isLabel;
        std::string target;
    };
    FlowCodeWriter& variableOp(std::uint32_t opcode, Type type, const std::string& name, std::uint32_t value);
    FlowCodeWriter& pairOp(std::uint32_t opcode, Type type, const std::string& destination,
                           const std::string& source);
    void put(std::uint32_t value);
    void nameAt(std::uint32_t header, const std::string& text);

    std::vector<std::uint8_t> _code;
    std::vector<Fix> _fixes;
    std::map<std::string, std::uint32_t> _labels;
    int _entries;
};

} // namespace TestSupport
