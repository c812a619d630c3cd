#pragma once

class CFileCatalog;

// The catalogue whose "ui_scene_script", "ui_script", "ui_behavior_script" and "menu_script" packs the
// UI's resource look-ups search; the boot loader publishes its catalogue here and withdraws it when it
// goes. Least form: the published catalogue; the look-ups come with the UI framework. Any thread.
void SetUiResourceCatalog(CFileCatalog* catalog);
// Null while none is published.
CFileCatalog* GetUiResourceCatalog();
