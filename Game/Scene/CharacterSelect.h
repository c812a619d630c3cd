#pragma once
// The character select: runs the select screen and, as its child, the 3D preview scene; writes the
// confirmed choice into the player slots, saves and reports the confirm or the cancel event. From the
// screen the player can open the music screen. first -> 1 load -> 2 build -> 3 wait -> 4, 5 running
// -> 6 confirmed -> 7 closing -> 12 report; music: 8 load -> 9 open -> 10 closed -> 11 -> 5.
// Update thread.

#include "Game/Scene/MenuModeTask.h"
#include "Menu/CharaSelectUiCtrl.h"
#include "Menu/Music/MusicUiCtrl.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <array>
#include <cstdint>

class TCharacterSelectScene;

// What the creator asks of a character select.
struct CharacterSelectRequest {
    std::int32_t confirmEvent = 0;
    std::int32_t cancelEvent = 0;
    // The select screen applies the characters the stage's flow-index entry prescribes.
    std::uint8_t missionFlag = 0;
};

class TCharacterSelect : public CMenuModeTask {
public:
    TCharacterSelect(CGameCom* game, const CharacterSelectRequest& request);
    ~TCharacterSelect() override;

    std::int32_t first() override;
    std::int32_t update() override;

    // The screen's main choice into player slot 1, its partner choice into slot 2; a choice outside
    // 0..2 empties the slot, a heroine not open keeps the slot as it is.
    void ApplyChoice();
    // Turns the scene to the heroine being edited and hands changed equipment to its previews.
    void SyncPreviews();
    // The costume voice of a costume (0..53): {group, variant}; {-1, -1} for none.
    static std::array<std::int32_t, 2> CostumeVoice(std::int32_t costume);

    CCharaSelectUiCtrl& GetSelectUi() { return _select; }
    const CharacterSelectRequest& GetRequest() const { return _request; }
    TCharacterSelectScene* GetScene() const { return _scene; }
    bool IsConfirmed() const { return _confirmed; }
    std::int32_t GetShownHeroine() const { return _shown; }

protected:
    std::int32_t Step(std::int32_t number) override;
    std::int32_t BackEvent() const override { return _request.cancelEvent; }

private:
    bool isOpen(std::int32_t heroine) const;
    bool sceneBusy() const;
    void playCostumeVoice(std::int32_t costume) const;

    CharacterSelectRequest _request;
    bool _confirmed = false;
    TCharacterSelectScene* _scene = nullptr;
    CFileCatalog _catalog;
    CCharaSelectUiCtrl _select;
    CMusicUiCtrl _music;
    std::int32_t _shown = -1;
    std::array<CCharaSelectUiCtrl::Entry, 3> _mirror{};
};

// A new character select appended as the creator's last child.
TCharacterSelect* CreateCharacterSelect(CTask* creator, CGameCom* game,
                                        const CharacterSelectRequest& request);
