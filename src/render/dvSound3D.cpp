/*
 * Starts sounds at scene nodes and keeps their offset, facing and volume right as the listener or
 * the node moves. Each node enters s_nodes when constructed and leaves it when destroyed. Play
 * computes a first placement and stores the platform's sound id in iSound. From then on
 * UpdateAllSound3D recomputes the placement while that id still plays, and once it has ended
 * clears the id and may release the node. An iSound of NO_SOUND marks an idle node, which the
 * update passes over.
 */
#include "render/dvSound3D.h"

#include <algorithm>
#include <cmath>

#include "game/Configuration.h"
#include "render/3dapi.h"
#include "services/ServiceRegistry.h"
#include "services/WorldServices.h"

namespace
{
constexpr UINT32 MAX_VOLUME = 127;
constexpr INT32 PLAY_ONCE = 1;
constexpr INT32 LOOP_UNTIL_STOPPED = 0;

// Plain pointers without references: the constructor and destructor alone keep them valid.
std::vector<dvSound3D*> s_nodes;

void Listener(float* pflPosition)
{
    GetWorldServices().GetGDCameraPosition(pflPosition);
}

// The offset S - L in the listener's frame: turned by -heading about y.
void ToListenerFrame(const float* pflOffset, float flHeading, float* pflOut)
{
    // The heading is in radians. At a quarter turn c is 0 and s is -1, so a source at offset (1,
    // 0, 0) comes out as (0, 0, 1), straight ahead.
    const float a = -flHeading;
    const float c = a == 0.0f ? 1.0f : std::cos(a), s = a == 0.0f ? 0.0f : std::sin(a);
    pflOut[0] = c * pflOffset[0] + s * pflOffset[2];
    pflOut[1] = pflOffset[1];
    pflOut[2] = -s * pflOffset[0] + c * pflOffset[2];
}

// With volume 100, range 25000 and distance 6250 the result is 0.75 * 100 = 75. The cast drops the
// fraction, so a source just inside its range can already give 0.
INT32 Attenuated(UINT32 uiSourceVolume, float flDistance, float flRange)
{
    // A range of 0 or less hears nothing rather than dividing by it.
    if (!(flRange > 0.0f) || !(flDistance < flRange))
        return 0;
    return INT32((1.0f - flDistance / flRange) * float(uiSourceVolume));
}

srVector3T<float> WorldLocation(const dvSound3D& node)
{
    return srVector3T<float>(node.getWorldSpaceLocation());
}
} // namespace

Sound3DPlacementValues Sound3DPlacementFor(const float* pflSource, const float* pflListener,
                                           float flHeading, UINT32 uiSourceVolume, float flRange)
{
    Sound3DPlacementValues out;
    const float d[3] = {pflSource[0] - pflListener[0], pflSource[1] - pflListener[1],
                        pflSource[2] - pflListener[2]};
    float turned[3];
    ToListenerFrame(d, flHeading, turned);
    out.x = turned[0];
    out.y = turned[1];
    out.z = turned[2];
    // Measured on the unturned offset, since turning about y leaves the length unchanged.
    const float flDistance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    out.iVolume = Attenuated(uiSourceVolume, flDistance, flRange);
    out.fInRange = flRange > 0.0f && flDistance < flRange;
    return out;
}

UINT32 Sound3DSourceVolume(UINT32 uiVolume)
{
    // Both factors are capped at 127 before multiplying, so the product stays at or below 16129.
    // Multiplying before dividing keeps the precision: 100 with a setting of 64 gives 6400 / 127 =
    // 50.
    return std::min(uiVolume, MAX_VOLUME) * std::min<UINT32>(gConfig.ubSoundVolume, MAX_VOLUME) /
           MAX_VOLUME;
}

dvSound3D::dvSound3D()
{
    s_nodes.push_back(this);
}

dvSound3D::~dvSound3D()
{
    Stop();
    std::erase(s_nodes, this);
}

void dvSound3D::copyFields(const dvSound3D& source)
{
    waveName = source.waveName;
    uiVolume = source.uiVolume;
    flRange = source.flRange;
    fReleaseWhenDone = source.fReleaseWhenDone;
    // The playing sound stays with the source node. Sharing its id would let the copy's destructor
    // stop a sound it never started.
    iSound = NO_SOUND;
}

// A source out of range is still handed to the platform, with volume 0, so that a later update can
// raise the volume when the listener comes near.
bool dvSound3D::Play(bool fLoop, bool fRelease)
{
    if (waveName.empty())
        return false;
    float aflListener[3] = {0, 0, 0};
    Listener(aflListener);
    const srVector3T<double>& at = getLocation();
    const float aflSource[3] = {float(at.x), float(at.y), float(at.z)};
    const Sound3DPlacementValues v = Sound3DPlacementFor(aflSource, aflListener, GetCameraHeading(),
                                                         Sound3DSourceVolume(uiVolume), flRange);
    Sound3DParams params;
    params.iVolume = v.iVolume;
    params.iLoopCount = fLoop ? LOOP_UNTIL_STOPPED : PLAY_ONCE;
    params.fPositionX = v.x;
    params.fPositionY = v.y;
    params.fPositionZ = v.z;
    // The listener is the origin of this frame, so the negated offset turns the sound's front
    // towards the listener.
    params.fFrontX = -v.x;
    params.fFrontY = -v.y;
    params.fFrontZ = -v.z;
    params.fUpX = 0.0f;
    params.fUpY = 1.0f;
    params.fUpZ = 0.0f;
    iSound = Play3DSoundFile(waveName.c_str(), &params);
    fReleaseWhenDone = fRelease ? 1 : 0;
    return iSound != NO_SOUND;
}

bool dvSound3D::IsPlaying() const
{
    return iSound != NO_SOUND && IsSoundPlaying(iSound);
}

// Clearing the id also makes UpdateAllSound3D skip the node, so a sound stopped here does not
// trigger the release that fReleaseWhenDone asks for.
void dvSound3D::Stop()
{
    if (iSound != NO_SOUND)
        StopSound(iSound);
    iSound = NO_SOUND;
}

dvSound3D* Sound3DCreate(const char* zWaveName, srNode* pParent)
{
    auto* pNode = new (std::nothrow) dvSound3D();
    if (pNode == nullptr)
        return nullptr;
    if (pParent != nullptr)
        pNode->setParent(pParent, 1);
    if (zWaveName != nullptr)
        pNode->waveName = zWaveName;
    return pNode;
}

bool Sound3DPlay(dvSound3D* pNode, bool fLoop, bool fReleaseWhenDone)
{
    return pNode != nullptr && pNode->Play(fLoop, fReleaseWhenDone);
}

bool Sound3DIsPlaying(const dvSound3D* pNode)
{
    return pNode != nullptr && pNode->IsPlaying();
}

void Sound3DStop(dvSound3D* pNode)
{
    if (pNode != nullptr)
        pNode->Stop();
}

const std::vector<dvSound3D*>& GetSound3DList()
{
    return s_nodes;
}

void UpdateAllSound3D()
{
    float aflListener[3] = {0, 0, 0};
    Listener(aflListener);
    const float flHeading = GetCameraHeading();
    // The index advances inside the body, because a release can remove the current entry.
    for (size_t i = 0; i < s_nodes.size();)
    {
        dvSound3D* pNode = s_nodes[i];
        if (pNode->iSound == NO_SOUND)
        {
            ++i;
            continue;
        }
        if (IsSoundPlaying(pNode->iSound))
        {
            const srVector3T<float> w = WorldLocation(*pNode);
            const float aflSource[3] = {w.x, w.y, w.z};
            const Sound3DPlacementValues v =
                Sound3DPlacementFor(aflSource, aflListener, flHeading,
                                    Sound3DSourceVolume(pNode->uiVolume), pNode->flRange);
            // Out of range only the volume changes, to 0; the last position and orientation stay
            // in place until the source is back in range.
            if (v.fInRange)
            {
                Set3DSoundPosition(pNode->iSound, v.x, v.y, v.z);
                Set3DSoundOrientation(pNode->iSound, -v.x, -v.y, -v.z, 0.0f, 1.0f, 0.0f);
            }
            SetSoundVolume(pNode->iSound, v.iVolume);
            ++i;
            continue;
        }
        // Cleared before the release, so that the destructor's Stop does not act on a finished id
        // and a node that survives is not released again next frame.
        pNode->iSound = NO_SOUND;
        if (pNode->fReleaseWhenDone)
        {
            // Dropping the creator's reference may destroy the node, which
            // takes it out of the list; the entry behind moves into its place.
            const size_t uiBefore = s_nodes.size();
            pNode->release();
            if (s_nodes.size() == uiBefore)
                ++i;
        }
        else
            ++i;
    }
}
