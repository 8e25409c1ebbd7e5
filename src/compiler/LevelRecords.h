#pragma once
// The record transfers of the level files: each reads its record from the
// editor level or writes it into the processed level, by the stream's
// direction, and returns true when every field moved.

#include "compiler/LevelFile.h"
#include "compiler/LevelStream.h"

bool TransferMesh(LevelStream& s, LevelMesh& mesh);
// iMaxCount bounds the stored count on reading.
bool TransferTextureList(LevelStream& s, std::vector<LevelTexture>& textures, INT32 iMaxCount);
bool TransferPathAI(LevelStream& s, LevelPathAI& path);
bool TransferLight(LevelStream& s, LevelLight& light);
bool TransferMonster(LevelStream& s, LevelMonster& monster);
bool TransferProp(LevelStream& s, LevelProp& prop);
bool TransferCamera(LevelStream& s, LevelCamera& camera);
bool TransferFog(LevelStream& s, LevelFog& fog);
bool TransferTriggerEntry(LevelStream& s, LevelTriggerEntry& entry);
bool TransferParticleSystem(LevelStream& s, LevelParticleSystem& system);
