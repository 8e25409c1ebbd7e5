#pragma once
// Positional sound nodes: a scene node that plays a sound file at its
// location and keeps the sound's direction and loudness right as the party
// moves. The platform's 3D channels play it; the node hands them the
// source's offset from the listener (the party camera) in the listener's
// frame and a volume it attenuates itself, linearly over its range, so that
// the platform's own distance model plays no part. Every live node is listed
// in one list that UpdateAllSound3D steps each frame.

#include <string>
#include <vector>

#include "platform/Sound.h"
#include "platform/Types.h"
#include "render/dvClassIds.h"
#include "sr/srNode.h"

inline constexpr UINT32 SOUND3D_DEFAULT_VOLUME = 127;
inline constexpr float SOUND3D_DEFAULT_RANGE = 25000.0f;

// What a node hands the platform for the listener at a point with a
// heading: the source's offset in the listener's frame (+z ahead, +y up)
// and the attenuated volume.
struct Sound3DPlacementValues
{
    float x = 0, y = 0, z = 0;
    INT32 iVolume = 0;
    bool fInRange = false;
};

class dvSound3D : public srClassSupport<dvSound3D, srNode, DV_CLASS_SOUND_3D>
{
  public:
    static const char* sGetClassName() { return "dvSound3D"; }

    dvSound3D();
    ~dvSound3D() override;
    void copyFields(const dvSound3D& source);

    // False without a name or when the platform plays nothing.
    bool Play(bool fLoop, bool fReleaseWhenDone);
    bool IsPlaying() const;
    void Stop();

    SoundId iSound = NO_SOUND;
    UINT32 uiVolume = SOUND3D_DEFAULT_VOLUME; // 0..127 at the source
    float flRange = SOUND3D_DEFAULT_RANGE;    // units at which it falls silent
    std::string waveName;
    UINT8 fReleaseWhenDone = 0;
};

// A node of the wave name (null: none) under the parent (null: none).
dvSound3D* Sound3DCreate(const char* zWaveName, srNode* pParent);
bool Sound3DPlay(dvSound3D* pNode, bool fLoop, bool fReleaseWhenDone);
bool Sound3DIsPlaying(const dvSound3D* pNode);
void Sound3DStop(dvSound3D* pNode);
// The per-frame update of every listed node.
void UpdateAllSound3D();
const std::vector<dvSound3D*>& GetSound3DList();

// The offset and volume for a source at a point, with the listener at a
// point turned by a heading; a zero or negative range is silent.
Sound3DPlacementValues Sound3DPlacementFor(const float* pflSource, const float* pflListener,
                                           float flHeading, UINT32 uiSourceVolume, float flRange);
// The source volume: the node's volume scaled by the ambient volume 0..127.
UINT32 Sound3DSourceVolume(UINT32 uiVolume);
