/*
 * Draws the party's radar: a cone, a turning rim and a cage, with pooled dots for items, monsters
 * and missiles around the camera. Choosing the large or small scale stores the distances and then
 * rebuilds the picture nodes, provided the radar is on, and ends in an update. An update hides the
 * previous dots, turns the cone and rim, then walks the world's objects and passes offsets from
 * the eye to MGSRadarAddDot, which projects them and takes nodes from the pools. All of this works
 * on the single gRadar state, so the scale must be set before a rebuild and the nodes built before
 * they are turned.
 */
#include "mainscreen/MGSRadar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "combat/CombatRanges.h"
#include "combat/Formation.h"
#include "combat/SpellBooks.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/MonsterManager.h"
#include "mainscreen/MainGameScreen.h"
#include "mainscreen/MainGameScreenFrame.h"
#include "objects/GrCycle.h"
#include "objects/Item3D.h"
#include "objects/Missile.h"
#include "platform/DebugOutput.h"
#include "platform/VideoSurface.h"
#include "render/Video2.h"
#include "render/dvModelInstance.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srNode.h"
#include "ui/VideoObjectManager.h"
#include "world/Navigator.h"
#include "world/PartyCamera.h"

namespace
{
// Pixels from the radar's centre at which the inner zone ends; distances from flInner to flRange
// are spread between here and RADAR_RADIUS.
constexpr float LARGE_SCALE = 13.0f;
constexpr float SMALL_SCALE = 2.0f;
constexpr INT32 RANGE_INNER_LARGE = 0; // categories of the range table
constexpr INT32 RANGE_OUTER_LARGE = 2;
constexpr INT32 RANGE_OUTER_SMALL = 3;
// World height above or below the camera at which a dot leaves the level band. The limit itself
// counts as outside, so 1500 is above and 1499 is level.
constexpr float BAND_HEIGHT = 1500.0f;
constexpr INT32 DOT_SIDE = 2;
constexpr INT32 GLOW_PERIOD_MS = 1000;
constexpr INT32 DETECTION_SPELL = 64;
constexpr float RADIANS_PER_DEGREE = 3.14159265358979f / 180.0f;
// One pool for each pair of kind and band, indexed kind * 3 + band: kind 2 in band 1 uses pool 7.
constexpr INT32 POOLS = RADAR_DOT_KINDS * 3;
constexpr UINT8 SEEN_BY_PARTY_RECENTLY = 2;

// The rim, cone and cage pictures, all placed at one corner of the section.
constexpr INT32 kRadarImageCone = 155;
constexpr INT32 kRadarImageRim = 161;
constexpr INT32 kRadarImageRimLit = 162;
constexpr INT32 kRadarImageLargeCage = 163;
constexpr INT32 kRadarImageSmallCage = 164;
constexpr INT32 kRadarImageBadges = 165;
constexpr INT32 kRadarNodesX = 30;
constexpr INT32 kRadarNodesY = 359;
constexpr INT32 kRadarFullCircle = 360;

// A member's badge on the large cage, by formation spot (quadrant x 3 + slot).
struct RadarCageSpot
{
    INT32 x;
    INT32 y;
};
constexpr INT32 kRadarCageSpots = 15;
// Pixel positions on the cage surface, not on the screen. Quadrant 2, slot 1 gives index 2 * 3 + 1
// = 7, which is {48, 52}.
constexpr RadarCageSpot kRadarCageSpotAt[kRadarCageSpots] = {
    {45, 37}, {42, 38}, {48, 38}, {53, 45}, {52, 42}, {52, 48}, {45, 53}, {48, 52},
    {42, 52}, {37, 45}, {38, 48}, {38, 42}, {45, 42}, {43, 46}, {47, 46}};

// RGB by kind and band (below, level, above).
constexpr float COLOURS[RADAR_DOT_KINDS][3][3] = {
    {{0.5f, 0.5f, 0.0f}, {0.7f, 0.7f, 0.0f}, {1.0f, 1.0f, 0.0f}},
    {{0.5f, 0.0f, 0.0f}, {0.7f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    {{0.0f, 0.5f, 0.0f}, {0.0f, 0.7f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    {{0.2f, 0.2f, 0.2f}, {0.5f, 0.5f, 0.5f}, {0.7f, 0.7f, 0.7f}},
    {{0.5f, 0.5f, 0.5f}, {0.7f, 0.7f, 0.7f}, {1.0f, 1.0f, 1.0f}},
    {{0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.7f}, {0.0f, 0.0f, 1.0f}},
};

// One pool of dot nodes of a kind and band, and how many the frame used.
struct DotPool
{
    // Nodes are kept between updates and reused. The list grows to the largest number of dots
    // needed at once and shrinks only when ReleaseDots empties it.
    std::vector<dvModelInstance2D*> nodes;
    // Nodes below this index are placed in the current update, the others are hidden. It also
    // names the next node to hand out, so it must not pass nodes.size().
    size_t uiUsed = 0;
};

struct RadarState
{
    bool fOn = false;
    bool fLarge = false;
    // World distance at which the radar ends. This and flInner are computed when a scale is
    // chosen, so a later change of the party's fight radius counts only after the next choice.
    float flRange = 0.0f;
    // World distance of the inner zone. Up to here monsters are drawn on a fixed ring, while items
    // and missiles keep their proportional place.
    float flInner = 0.0f;
    float flScale = SMALL_SCALE;
    DotPool pools[POOLS];
    // The placed dots in screen coordinates, kept beside the nodes. A dot is listed here even when
    // no node could be made for it.
    std::vector<RadarDot> dots;
    dvModelInstance2D* pCone = nullptr;
    dvModelInstance2D* pRim = nullptr;
    dvModelInstance2D* pCage = nullptr;
    // The section's layer over the frame buffer is made: the radar's nodes
    // show over the panel's picture.
    bool fViewport = false;
    RadarFrameView frame;
};
RadarState gRadar;

float PartyRadius()
{
    return gpPartyNavigator != nullptr ? gpPartyNavigator->m_flFightRadius : 0.0f;
}

// Hides the nodes without freeing them and resets the counters, so that the next update fills the
// pools from the start. Without the reset, dots of earlier updates would stay and the pools would
// grow on each update.
void HideDots()
{
    for (DotPool& pool : gRadar.pools)
    {
        for (dvModelInstance2D* pNode : pool.nodes)
            SetNodeTreeHidden(static_cast<srNode*>(pNode), true);
        pool.uiUsed = 0;
    }
    gRadar.dots.clear();
}

// Frees the dot nodes themselves. The dots list is left alone: callers clear it, either directly
// or through the HideDots at the start of an update.
void ReleaseDots()
{
    for (DotPool& pool : gRadar.pools)
    {
        for (dvModelInstance2D* pNode : pool.nodes)
            ReleaseOverlayNode(static_cast<srNode*>(pNode));
        pool.nodes.clear();
        pool.uiUsed = 0;
    }
}

// New nodes pass through here as well as old ones, so a node made after the viewport exists gets
// the same layer as those lifted by LiftAllRadarNodes.
void LiftRadarNode(dvModelInstance2D* pNode)
{
    SetOverlayNodeOverInterface(pNode, gRadar.fViewport);
}

void LiftAllRadarNodes()
{
    LiftRadarNode(gRadar.pCone);
    LiftRadarNode(gRadar.pRim);
    LiftRadarNode(gRadar.pCage);
    for (DotPool& pool : gRadar.pools)
        for (dvModelInstance2D* pNode : pool.nodes)
            LiftRadarNode(pNode);
}

// Takes the pointer by reference so that it is null afterwards and a second release does nothing.
void ReleaseRadarNode(dvModelInstance2D*& pNode)
{
    if (pNode != nullptr)
        ReleaseOverlayNode(static_cast<srNode*>(pNode));
    pNode = nullptr;
}

void ReleaseFrameNodes()
{
    ReleaseRadarNode(gRadar.pCone);
    ReleaseRadarNode(gRadar.pRim);
    ReleaseRadarNode(gRadar.pCage);
    // The view describes the nodes just released, so it goes back to its defaults with them.
    gRadar.frame = RadarFrameView{};
}

// A surface holding frame 0 of an image; 0 when it cannot be made.
INT32 RadarSurfaceOfImage(INT32 iImage)
{
    const UINT32 uiObject = GetVideoObjectImage(iImage, 0);
    INT32 iSurface = 0;
    if (uiObject == 0 ||
        !CreateVideoSurfaceFromFrame(uiObject, GetVideoObjectFrame(iImage), &iSurface))
        return 0;
    return iSurface;
}

// The surface becomes a node at the section's corner; the surface goes. A
// node that turns lies in the square overlay scene, whose units are the same
// across and up, so that a turn keeps its shape.
dvModelInstance2D* RadarNodeOfSurface(INT32 iSurface, bool fTurns)
{
    dvModelInstance2D* pNode = MakePolyBrushFromVSurface(iSurface, nullptr, fTurns, 0, true);
    // The surface is deleted even when no node came of it, so callers must not use or delete it
    // after this call.
    DeleteVideoSurface(iSurface);
    if (pNode != nullptr)
    {
        PositionOverlayNode(pNode, kRadarNodesX, kRadarNodesY);
        LiftRadarNode(pNode);
    }
    return pNode;
}

INT32 RadarCageSpotOf(INT32 iSlot)
{
    const FormationSlotEntry& entry = gStatus.Formation.SlotEntry[iSlot];
    // The entry is used as an array index later, so values outside the formation, such as a
    // negative quadrant for no place, give -1 instead of a spot.
    if (entry.bQuadrant < 0 || entry.bQuadrant > QUADRANT_MIDDLE || entry.bSlot < 0 ||
        entry.bSlot >= INT8(MAX_CHARS_PER_QUADRANT))
        return -1;
    return entry.bQuadrant * 3 + entry.bSlot;
}

// Each member with a place in the formation gets its colour's badge at its
// spot; a badge frame the image lacks is left out.
INT32 DrawCageBadges(INT32 iSurface)
{
    INT32 iDrawn = 0;
    for (INT32 c = 0; c < INT32(MAX_CHARS); ++c)
    {
        const INT32 iSpot = MGSSlotOccupied(c) ? RadarCageSpotOf(c) : -1;
        if (iSpot < 0 || iSpot >= kRadarCageSpots)
            continue;
        const INT32 iColour = gStatus.XChar[c].iColour; // by value: the record is packed
        // A negative colour falls back to frame 0.
        const INT32 iFrame = iColour > 0 ? iColour : 0;
        INT32 iWidth = 0;
        INT32 iHeight = 0;
        // The size itself is not used; the call only tests whether the frame exists.
        if (!GetSubImageSize(kRadarImageBadges, 0, iFrame, &iWidth, &iHeight))
            continue;
        const RadarCageSpot at = kRadarCageSpotAt[iSpot];
        if (BltVideoObject(iSurface, kRadarImageBadges, 0, iFrame, at.x, at.y, BLT_TRANSPARENT, 0))
            ++iDrawn;
    }
    return iDrawn;
}

// The cage, the rim and the cone as surfaces, then as nodes (cone, rim,
// cage, so that the cage lies on top). A missing picture is logged and
// leaves all three out.
void BuildFrameNodes()
{
    const bool fLarge = gRadar.fLarge;
    const INT32 iCageImage = fLarge ? kRadarImageLargeCage : kRadarImageSmallCage;
    const INT32 iCage = RadarSurfaceOfImage(iCageImage);
    if (iCage == 0)
    {
        DEBUG_MSG(fLarge ? "Couldn't get large radar formation cage object!"
                         : "Couldn't get small radar formation cage object!");
        return;
    }
    // Badges are painted into the cage's surface before it becomes a node. A changed formation
    // therefore shows only after the next rebuild. The small cage gets none.
    const INT32 iBadges = fLarge ? DrawCageBadges(iCage) : 0;
    // The hover state is read once here, so the rim changes between lit and plain only when the
    // nodes are rebuilt.
    const bool fLit = gpMGSV != nullptr && gpMGSV->fCompassHovered != 0;
    const INT32 iRimImage = fLit ? kRadarImageRimLit : kRadarImageRim;
    const INT32 iRim = RadarSurfaceOfImage(iRimImage);
    if (iRim == 0)
    {
        DEBUG_MSG("Couldn't get compass rim object!");
        // All three surfaces are made before the first node, so a failure has only surfaces to
        // delete and no half-built set of nodes remains.
        DeleteVideoSurface(iCage);
        return;
    }
    const INT32 iCone = RadarSurfaceOfImage(kRadarImageCone);
    if (iCone == 0)
    {
        DEBUG_MSG("Couldn't get view cone object!");
        DeleteVideoSurface(iCage);
        DeleteVideoSurface(iRim);
        return;
    }
    // The cone stays with the dots: drawn after them it would hide those
    // before the party. It turns only when the view looks away from the
    // party's facing.
    gRadar.pCone = RadarNodeOfSurface(iCone, false);
    gRadar.pRim = RadarNodeOfSurface(iRim, true);
    gRadar.pCage = RadarNodeOfSurface(iCage, false);
    RadarFrameView& frame = gRadar.frame;
    frame.fCone = gRadar.pCone != nullptr;
    frame.fRim = gRadar.pRim != nullptr;
    frame.fCage = gRadar.pCage != nullptr;
    // The image number is recorded only when its node was really made; -1 stands for no picture.
    frame.iRimImage = frame.fRim ? iRimImage : -1;
    frame.iCageImage = frame.fCage ? iCageImage : -1;
    frame.iCageBadges = iBadges;
}

// The rim turns with the party's facing, the cone by how far the view looks
// away from it.
void TurnFrameNodes()
{
    const INT32 iFacing = INT32(gStatus.uiPartyFacing % kRadarFullCircle);
    const INT32 iView = INT32(gStatus.uiViewHeading % kRadarFullCircle);
    // The added circle keeps the difference from going negative before the remainder. Facing 30
    // with the view at 350 gives 30 - 350 + 360 = 40 degrees; equal headings give 0 and leave the
    // cone upright.
    const INT32 iCone = (iFacing - iView + kRadarFullCircle) % kRadarFullCircle;
    SetNodeRotationDegrees(static_cast<srNode*>(gRadar.pCone), iCone);
    SetNodeRotationDegrees(static_cast<srNode*>(gRadar.pRim), iFacing);
    gRadar.frame.iConeDegrees = iCone;
    gRadar.frame.iRimDegrees = iFacing;
}

float Length3(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

INT32 BandOf(float flHeight)
{
    if (flHeight >= BAND_HEIGHT)
        return RADAR_BAND_ABOVE;
    if (flHeight <= -BAND_HEIGHT)
        return RADAR_BAND_BELOW;
    return RADAR_BAND_LEVEL;
}

// The next free node of a pool, made when every one is in use; null when
// the renderer cannot make one.
dvModelInstance2D* TakeNode(INT32 iKind, INT32 iBand)
{
    DotPool& pool = gRadar.pools[iKind * 3 + iBand];
    // The pool is exhausted, so one more node is added. Its colour is fixed by kind and band,
    // which is why nodes are not shared between pools.
    if (pool.uiUsed == pool.nodes.size())
    {
        const float* rgb = COLOURS[iKind][iBand];
        const float colour[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
        dvModelInstance2D* pNode = Video2DPolyColored(DOT_SIDE, DOT_SIDE, colour, false);
        if (pNode == nullptr)
            return nullptr;
        LiftRadarNode(pNode);
        pool.nodes.push_back(pNode);
    }
    return pool.nodes[pool.uiUsed++];
}

void ShowDot(const RadarDot& dot)
{
    dvModelInstance2D* pNode = TakeNode(dot.iKind, dot.iBand);
    if (pNode == nullptr)
        return;
    // Set for plain dots too, because a reused node may still glow from an earlier update.
    pNode->SetGlow(dot.fHighlight);
    if (dot.fHighlight)
    {
        // A highlighted dot pulses between the darkest and brightest shade of its kind, whatever
        // its own band.
        const float* below = COLOURS[dot.iKind][RADAR_BAND_BELOW];
        const float* above = COLOURS[dot.iKind][RADAR_BAND_ABOVE];
        const float a[4] = {below[0], below[1], below[2], 1.0f};
        const float b[4] = {above[0], above[1], above[2], 1.0f};
        pNode->SetGlowColors(a, b);
        pNode->SetGlowPeriod(GLOW_PERIOD_MS);
    }
    SetNodeTreeHidden(static_cast<srNode*>(pNode), false);
    SetNodeScreenPosition(pNode, dot.x, dot.y, true);
}

INT32 KindOfDisposition(UINT8 ubDisposition)
{
    switch (ubDisposition)
    {
    case 1:
        return RADAR_DOT_HOSTILE;
    case 2:
        return RADAR_DOT_FRIENDLY;
    // Every disposition other than 1 and 2 counts as neutral.
    default:
        return RADAR_DOT_NEUTRAL;
    }
}

void PlaceMonsters(const Vector3& eye, bool fDetect)
{
    ObjectServices& objects = GetObjectServices();
    const INT32 iSelected = gStatus.iSelectedCharacter;
    for (MonsterInfoEntry* p = NextMonsterInfo(true); p != nullptr; p = NextMonsterInfo(false))
    {
        // A hidden monster is passed over unless the detection spell is active; the spell does not
        // bring back inactive entries or those without a model.
        if (p->p3D == nullptr || !p->fActive || (objects.MonsterHidden(p->p3D) && !fDetect))
            continue;
        Vector3 point{0, 0, 0};
        INT32 iKind = KindOfDisposition(p->ubDisposition);
        // Position and bounds are read live for an active monster, or for any that detection
        // reveals. The bounds are relative to the position, so half their sum is added to reach
        // the middle of the body.
        if (objects.MonsterIsActive(p->p3D) || fDetect)
        {
            Vector3 vMin{0, 0, 0};
            Vector3 vMax{0, 0, 0};
            objects.Monster3DGetPosition(p->p3D, &point);
            objects.Monster3DGetBounds(p->p3D, &vMin, &vMax);
            point = Vector3{point.x + (vMin.x + vMax.x) / 2, point.y + (vMin.y + vMax.y) / 2,
                            point.z + (vMin.z + vMax.z) / 2};
        }
        else if (p->fSeenByParty == SEEN_BY_PARTY_RECENTLY)
        {
            // Out of sight now: where the party last made it out.
            float afEye[3] = {};
            std::memcpy(afEye, p->PartyView.vMonsterEye, sizeof(afEye));
            point = Vector3{afEye[0], afEye[1], afEye[2]};
            iKind = RADAR_DOT_HEARD;
        }
        else
            continue;
        Vector3 offset{point.x - eye.x, point.y - eye.y, point.z - eye.z};
        const float flRadius = objects.MonsterRadius(p->p3D, false);
        const float d = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        const float h = std::sqrt(offset.x * offset.x + offset.z * offset.z);
        // Within range, measured to the monster's surface. The offset is shortened by the radius
        // in all three axes: at distance 500 with radius 100, k is 0.8 and the dot stands for a
        // point 400 away.
        if (d - flRadius < gRadar.flRange)
        {
            const float k = d > 0.0f ? (d - flRadius) / d : 0.0f;
            offset = Vector3{offset.x * k, offset.y * k, offset.z * k};
        }
        else if (h - flRadius > gRadar.flRange)
        {
            // Too far away horizontally, yet still shown, at the rim, as a direction. The height
            // is dropped, so such a dot has the level band's colour. With range 400, radius 100
            // and h 600, k is 0.8 and the new distance 480; MGSRadarAddDot cuts the overshoot back
            // to the rim.
            const float k = gRadar.flRange / (h - flRadius);
            offset = Vector3{offset.x * k, 0.0f, offset.z * k};
        }
        else
        {
            continue; // far above or below, horizontally within range
        }
        // The targeting bits hold one bit for each character. The limits on iSelected keep the
        // shift within 32 bits, and outside combat nothing is marked.
        const bool fTargeted = gXStatus.fCombatMode && iSelected >= 0 && iSelected < 32 &&
                               (objects.Monster3DGetTargetingBits(p->p3D) & (1u << iSelected));
        MGSRadarAddDot(offset, iKind, fTargeted);
    }
}

// The item's position is its model's box centre; an item the radar showed
// once stays shown out of sight.
void PlaceItems(const Vector3& eye, bool fDetect)
{
    for (ITEM_STRUCT* pItem = NextItemInfo(true); pItem != nullptr; pItem = NextItemInfo(false))
    {
        ItemRep* pRep = pItem->p3D;
        if (pRep == nullptr || pRep->m_psrMesh == nullptr ||
            pRep->m_psrMesh->isFlagSet(SR_NODE_HIDDEN))
            continue;
        Vector3 vMin{0, 0, 0};
        Vector3 vMax{0, 0, 0};
        // These bounds are already in world coordinates, so no position is added, unlike for
        // monsters and missiles.
        ItemGetWorldBounds(pRep, &vMin, &vMax);
        const Vector3 point{(vMin.x + vMax.x) / 2, (vMin.y + vMax.y) / 2, (vMin.z + vMax.z) / 2};
        const Vector3 offset{point.x - eye.x, point.y - eye.y, point.z - eye.z};
        if (Length3(offset) > gRadar.flRange)
            continue;
        // Visibility matters only for the first showing. Detection also sets fRadarSeen below, so
        // an item found by the spell stays on the radar after the spell ends, as long as it is in
        // range.
        if (!fDetect && pRep->fRadarSeen == 0 && !IsPointVisibleFromGDCamera(point))
            continue;
        const bool fHighlight = pRep->pItem != nullptr && ItemTimerRunning(pRep);
        MGSRadarAddDot(offset, RADAR_DOT_ITEM, fHighlight);
        pRep->fRadarSeen = 1;
    }
}

void PlaceMissiles(const Vector3& eye)
{
    for (Missile* pMissile = NextWorldMissile(true); pMissile != nullptr;
         pMissile = NextWorldMissile(false))
    {
        if (!pMissile->InFlight() || pMissile->GetRep() == nullptr)
            continue;
        Vector3 point = pMissile->GetRep()->vPosition;
        Vector3 vMin{0, 0, 0};
        Vector3 vMax{0, 0, 0};
        // Without an animation object or bounds the missile's bare position is used.
        if (pMissile->GetAnimObj() != nullptr && pMissile->GetBounds(&vMin, &vMax))
            point = Vector3{point.x + (vMin.x + vMax.x) / 2, point.y + (vMin.y + vMax.y) / 2,
                            point.z + (vMin.z + vMax.z) / 2};
        const Vector3 offset{point.x - eye.x, point.y - eye.y, point.z - eye.z};
        if (Length3(offset) < gRadar.flRange)
            MGSRadarAddDot(offset, RADAR_DOT_MISSILE, false);
    }
}
} // namespace

// Switching on only sets the flag; the nodes appear with the next MGSRadarMapCreate. Switching off
// hides the dots, while the cone, rim and cage stay until they are released.
void MGSRadarSetOn(bool fOn)
{
    gRadar.fOn = fOn;
    if (!fOn)
        HideDots();
}

// Rebuilds everything from the current scale. The old nodes are released first, since
// BuildFrameNodes overwrites the pointers and the nodes would be lost. While the radar is off it
// does nothing, so a scale chosen then is merely stored.
void MGSRadarMapCreate()
{
    if (!gRadar.fOn)
        return;
    ReleaseFrameNodes();
    ReleaseDots();
    BuildFrameNodes();
    MGSRadarUpdate();
}

void MGSRadarUpdate()
{
    // Comes before the tests so that dots also vanish when the radar is off or the party rests.
    HideDots();
    if (!gRadar.fOn || gXStatus.fResting)
        return;
    TurnFrameNodes();
    Vector3 eye{0, 0, 0};
    GetGDCameraPosition(&eye);
    // Asked once for the whole update, so items and monsters are judged by the same answer.
    const bool fDetect = PartySpellEffectActive(DETECTION_SPELL);
    PlaceItems(eye, fDetect);
    PlaceMonsters(eye, fDetect);
    PlaceMissiles(eye);
    // The overlay scene is drawn over every frame: the turned nodes and the
    // placed dots need no invalidation of the frame buffer.
}

void MGSRadarAddDot(const Vector3& offset, INT32 iKind, bool fHighlight)
{
    if (iKind < 0 || iKind >= RADAR_DOT_KINDS)
        return;
    const INT32 iBand = BandOf(offset.y);
    const float flFacing = static_cast<float>(gStatus.uiPartyFacing % 360);
    // Turns the world against the party's facing so that ahead is up. At facing 90 the angle is
    // 270 degrees, giving tx = -z and tz = x: something along +x lies straight up. The outer fmod
    // turns the 360 of facing 0 into 0.
    const float a = std::fmod(360.0f - flFacing, 360.0f) * RADIANS_PER_DEGREE;
    const float tx = offset.x * std::cos(a) + offset.z * std::sin(a);
    const float tz = -offset.x * std::sin(a) + offset.z * std::cos(a);
    const float h = std::sqrt(tx * tx + tz * tz);
    RadarDot dot{RADAR_CENTRE_X, RADAR_CENTRE_Y, iKind, iBand, fHighlight};
    // Items and missiles keep their true distance in the inner zone; monsters are moved out to its
    // edge, clear of the cage's middle.
    const bool fTrue = iKind == RADAR_DOT_ITEM || iKind == RADAR_DOT_MISSILE;
    if (h <= gRadar.flInner)
    {
        // On the large scale an item at half of flInner lies 6.5 pixels from the centre before
        // truncation, while a monster there lies the full 13. A monster exactly at the centre has
        // no direction, so k is 0 and it stays there.
        const float k =
            fTrue ? gRadar.flScale / gRadar.flInner : (h > 0.0f ? gRadar.flScale / h : 0.0f);
        dot.x = RADAR_CENTRE_X + static_cast<INT32>(k * tx);
        // Screen y grows downwards, so the forward distance is subtracted.
        dot.y = RADAR_CENTRE_Y - static_cast<INT32>(k * tz);
    }
    else
    {
        const float flSpan = gRadar.flRange - gRadar.flInner;
        // Linear from flScale at flInner to RADAR_RADIUS at flRange: halfway through the span the
        // dot is halfway between the two pixel radii. An empty span would divide by zero, so it
        // puts the dot on the rim.
        float p = flSpan > 0.0f ? gRadar.flScale + (RADAR_RADIUS - gRadar.flScale) / flSpan *
                                                       (h - gRadar.flInner)
                                : static_cast<float>(RADAR_RADIUS);
        // Needed for distant monsters, whose shortened offset can still exceed flRange by their
        // radius.
        p = std::min(p, static_cast<float>(RADAR_RADIUS));
        const float k = p / h;
        dot.x = static_cast<INT32>(RADAR_CENTRE_X + k * tx);
        dot.y = static_cast<INT32>(RADAR_CENTRE_Y - k * tz);
    }
    gRadar.dots.push_back(dot);
    ShowDot(dot);
}

void MGSRadarSetLarge()
{
    gRadar.fLarge = true;
    gRadar.flScale = LARGE_SCALE;
    // The distances must be stored before MGSRadarMapCreate, whose update already measures with
    // them. The inner zone reaches beyond the party's radius here, but equals it on the small
    // scale.
    gRadar.flInner = PartyRadius() + CalcRangeDistance(RANGE_INNER_LARGE);
    gRadar.flRange = PartyRadius() + CalcRangeDistance(RANGE_OUTER_LARGE);
    MGSRadarMapCreate();
}

void MGSRadarSetSmall()
{
    gRadar.fLarge = false;
    gRadar.flScale = SMALL_SCALE;
    gRadar.flInner = PartyRadius();
    gRadar.flRange = PartyRadius() + CalcRangeDistance(RANGE_OUTER_SMALL);
    MGSRadarMapCreate();
}

// Applies the scale that fits the combat state and rebuilds the nodes on each call, even when the
// scale is unchanged. It also overrides a scale chosen by MGSRadarToggleScale.
void MGSRadarFollowCombat()
{
    if (gpMGSV == nullptr || !gpMGSV->fShowRadar)
        return;
    if (gXStatus.fCombatMode != 0)
        MGSRadarSetLarge();
    else
        MGSRadarSetSmall();
}

void MGSRadarToggleScale()
{
    if (gRadar.fLarge)
        MGSRadarSetSmall();
    else
        MGSRadarSetLarge();
}

void MGSRadarCreateViewport()
{
    // The overlay nodes lie under the frame buffer, which shows the section's
    // picture: the viewport lifts the radar's nodes over it, once.
    if (gRadar.fViewport)
        return;
    gRadar.fViewport = true;
    LiftAllRadarNodes();
}

// Drops the nodes and the viewport but keeps the on flag, scale and distances, so a later
// MGSRadarMapCreate can build the same radar again. Clearing fViewport lets MGSRadarCreateViewport
// lift the new nodes.
void MGSRadarRelease()
{
    ReleaseFrameNodes();
    ReleaseDots();
    gRadar.dots.clear();
    gRadar.fViewport = false;
}

// Refers to the live list: the next update clears and refills it, so callers who need the dots
// longer must copy them.
const std::vector<RadarDot>& MGSRadarDots()
{
    return gRadar.dots;
}

void MGSRadarScale(float* pflScale, float* pflInner, float* pflRange)
{
    *pflScale = gRadar.flScale;
    *pflInner = gRadar.flInner;
    *pflRange = gRadar.flRange;
}

bool MGSRadarIsLarge()
{
    return gRadar.fLarge;
}

RadarFrameView MGSRadarFrame()
{
    return gRadar.frame;
}

bool MGSRadarHasViewport()
{
    return gRadar.fViewport;
}
