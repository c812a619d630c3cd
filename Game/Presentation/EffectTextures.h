#pragma once

#include "Xellib/Source/System/HashWrap.h"

class CFileCatalog;
namespace Xellib {
class Texture;
}

// Boot step: remembers the catalogue's "effect_texture" data pack, looks up the four blood decal
// textures, "DitherTexture" and "Ef_DieDissolve00" in it and creates the blood decal renderer. A pack
// that is missing or not loaded is logged and leaves blood decals off; a texture name the pack lacks
// throws std::out_of_range "invalid unordered_map<K, T> key" (the boot logs it and goes on, no
// renderer). Update thread.
void LoadEffectTextures(CFileCatalog* catalog);
// Forgets the pack before its catalogue goes. Update thread.
void ReleaseEffectTextures();

// A texture of the remembered pack by name; null when there is none. Any thread.
const Xellib::Texture* FindEffectTexture(CHashWrap name);
// As FindEffectTexture, but a missing name throws std::out_of_range "invalid unordered_map<K, T> key"
// and no pack throws std::domain_error "Null pointer access. I am unavailable.". Any thread.
const Xellib::Texture* GetEffectTexture(CHashWrap name);
// One of the four white blood decal textures (index & 3); null before LoadEffectTextures. Any thread.
const Xellib::Texture* BloodDecalTexture(int index);
