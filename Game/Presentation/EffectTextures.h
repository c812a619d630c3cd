#pragma once

class CFileCatalog;

// Least form: requests the shared effect textures ("effect_texture") into the catalogue; binding them
// to the effects comes with the effect system. Update thread. A name the file list lacks is logged.
void LoadEffectTextures(CFileCatalog* catalog);

// Least form: marks the dew-blood setting filled; its textures, sizes and rates come with the blood
// module. Update thread.
void InitDewBloodSetting();
bool IsDewBloodSettingInitialised();
