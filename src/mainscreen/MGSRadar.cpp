#include "mainscreen/MGSRadar.h"

#include <algorithm>
#include <cmath>

#include "combat/CombatRanges.h"
#include "combat/SpellBooks.h"
#include "game/GameplayInit.h"
#include "game/ItemManager.h"
#include "game/MonsterManager.h"
#include "render/Video2.h"
#include "render/dvModelInstance.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srNode.h"
#include "world/Navigator.h"
#include "world/PartyCamera.h"

namespace
{
constexpr float LARGE_SCALE = 13.0f;
constexpr float SMALL_SCALE = 2.0f;
constexpr INT32 RANGE_INNER_LARGE = 0; // categories of the range table
constexpr INT32 RANGE_OUTER_LARGE = 2;
constexpr INT32 RANGE_OUTER_SMALL = 3;
constexpr float BAND_HEIGHT = 1500.0f;
constexpr INT32 DOT_SIDE = 2;
constexpr INT32 GLOW_PERIOD_MS = 1000;
constexpr INT32 DETECTION_SPELL = 64;
constexpr float RADIANS_PER_DEGREE = 3.14159265358979f / 180.0f;
constexpr INT32 POOLS = RADAR_DOT_KINDS * 3;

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
    std::vector<dvModelInstance2D*> nodes;
    size_t uiUsed = 0;
};

struct RadarState
{
    bool fOn = false;
    bool fLarge = false;
    float flRange = 0.0f;
    float flInner = 0.0f;
    float flScale = SMALL_SCALE;
    DotPool pools[POOLS];
    std::vector<RadarDot> dots;
};
RadarState gRadar;

float PartyRadius()
{
    return gpPartyNavigator != nullptr ? gpPartyNavigator->m_flFightRadius : 0.0f;
}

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
    if (pool.uiUsed == pool.nodes.size())
    {
        const float* rgb = COLOURS[iKind][iBand];
        const float colour[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
        dvModelInstance2D* pNode = Video2DPolyColored(DOT_SIDE, DOT_SIDE, colour, false);
        if (pNode == nullptr)
            return nullptr;
        pool.nodes.push_back(pNode);
    }
    return pool.nodes[pool.uiUsed++];
}

void ShowDot(const RadarDot& dot)
{
    dvModelInstance2D* pNode = TakeNode(dot.iKind, dot.iBand);
    if (pNode == nullptr)
        return;
    pNode->SetGlow(dot.fHighlight);
    if (dot.fHighlight)
    {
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
        if (p->p3D == nullptr || !p->fActive || (objects.MonsterHidden(p->p3D) && !fDetect))
            continue;
        if (!objects.MonsterIsActive(p->p3D) && !fDetect)
            continue; // a monster only heard has no remembered position here
        Vector3 position{0, 0, 0};
        Vector3 vMin{0, 0, 0};
        Vector3 vMax{0, 0, 0};
        objects.Monster3DGetPosition(p->p3D, &position);
        objects.Monster3DGetBounds(p->p3D, &vMin, &vMax);
        Vector3 offset{position.x + (vMin.x + vMax.x) / 2 - eye.x,
                       position.y + (vMin.y + vMax.y) / 2 - eye.y,
                       position.z + (vMin.z + vMax.z) / 2 - eye.z};
        const float flRadius = objects.MonsterRadius(p->p3D, false);
        const float d = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        const float h = std::sqrt(offset.x * offset.x + offset.z * offset.z);
        if (d - flRadius < gRadar.flRange)
        {
            const float k = d > 0.0f ? (d - flRadius) / d : 0.0f;
            offset = Vector3{offset.x * k, offset.y * k, offset.z * k};
        }
        else if (h - flRadius > gRadar.flRange)
        {
            const float k = gRadar.flRange / (h - flRadius);
            offset = Vector3{offset.x * k, 0.0f, offset.z * k};
        }
        else
        {
            continue; // far above or below, horizontally within range
        }
        const bool fTargeted = gXStatus.fCombatMode && iSelected >= 0 && iSelected < 32 &&
                               (objects.Monster3DGetTargetingBits(p->p3D) & (1u << iSelected));
        MGSRadarAddDot(offset, KindOfDisposition(p->ubDisposition), fTargeted);
    }
}

void PlaceItems(const Vector3& eye, bool fDetect)
{
    for (ITEM_STRUCT* pItem = NextItemInfo(true); pItem != nullptr; pItem = NextItemInfo(false))
    {
        float afPosition[3] = {};
        GetItemPosition(pItem, afPosition);
        const Vector3 point{afPosition[0], afPosition[1], afPosition[2]};
        const Vector3 offset{point.x - eye.x, point.y - eye.y, point.z - eye.z};
        const float d = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        if (d > gRadar.flRange || !(fDetect || IsPointVisibleFromGDCamera(point)))
            continue;
        MGSRadarAddDot(offset, RADAR_DOT_ITEM, false);
    }
}
} // namespace

void MGSRadarSetOn(bool fOn)
{
    gRadar.fOn = fOn;
    if (!fOn)
        HideDots();
}

void MGSRadarMapCreate()
{
    if (!gRadar.fOn)
        return;
    ReleaseDots();
    MGSRadarUpdate();
}

void MGSRadarUpdate()
{
    HideDots();
    if (!gRadar.fOn || gXStatus.fResting)
        return;
    Vector3 eye{0, 0, 0};
    GetGDCameraPosition(&eye);
    const bool fDetect = PartySpellEffectActive(DETECTION_SPELL);
    PlaceItems(eye, fDetect);
    PlaceMonsters(eye, fDetect);
}

void MGSRadarAddDot(const Vector3& offset, INT32 iKind, bool fHighlight)
{
    if (iKind < 0 || iKind >= RADAR_DOT_KINDS)
        return;
    const INT32 iBand = BandOf(offset.y);
    const float flFacing = static_cast<float>(gStatus.uiPartyFacing % 360);
    const float a = std::fmod(360.0f - flFacing, 360.0f) * RADIANS_PER_DEGREE;
    const float tx = offset.x * std::cos(a) + offset.z * std::sin(a);
    const float tz = -offset.x * std::sin(a) + offset.z * std::cos(a);
    const float h = std::sqrt(tx * tx + tz * tz);
    RadarDot dot{RADAR_CENTRE_X, RADAR_CENTRE_Y, iKind, iBand, fHighlight};
    const bool fTrue = iKind == RADAR_DOT_ITEM || iKind == RADAR_DOT_MISSILE;
    if (h <= gRadar.flInner)
    {
        const float k =
            fTrue ? gRadar.flScale / gRadar.flInner : (h > 0.0f ? gRadar.flScale / h : 0.0f);
        dot.x = RADAR_CENTRE_X + static_cast<INT32>(k * tx);
        dot.y = RADAR_CENTRE_Y - static_cast<INT32>(k * tz);
    }
    else
    {
        const float flSpan = gRadar.flRange - gRadar.flInner;
        float p = flSpan > 0.0f ? gRadar.flScale + (RADAR_RADIUS - gRadar.flScale) / flSpan *
                                                       (h - gRadar.flInner)
                                : static_cast<float>(RADAR_RADIUS);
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

void MGSRadarToggleScale()
{
    if (gRadar.fLarge)
        MGSRadarSetSmall();
    else
        MGSRadarSetLarge();
}

void MGSRadarRelease()
{
    ReleaseDots();
    gRadar.dots.clear();
}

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
