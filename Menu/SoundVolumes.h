#pragma once

class CGameCom;

// The sound volume options into the application's sound tracks: each track at its category's volume
// ("SndVolBGM", "SndVolSE", "SndVolVoice", "SndVolDemo") times "SndVolMaster", each volume within 0..1
// (one that is not a number counts as 1). Update thread.
void ApplySoundVolumes(const CGameCom& game);
