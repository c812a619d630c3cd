#pragma once

class CGameCom;

// The sound volume options into the application's sound tracks: each track at its category's volume
// ("SndVolBGM", "SndVolSE", "SndVolVoice", "SndVolDemo") times "SndVolMaster". Update thread.
void ApplySoundVolumes(const CGameCom& game);
