#pragma once
// The radar in the left section of the bottom panel: a compass rim that
// turns with the party, a view cone, the party's formation in the middle (the
// cage) and coloured dots for the monsters, items and missiles around the
// party, placed each frame on two scales (large in combat, small outside it).

#include <vector>

#include "platform/Types.h"
#include "world/Vector3.h"

inline constexpr INT32 RADAR_CENTRE_X = 75;
inline constexpr INT32 RADAR_CENTRE_Y = 404;
inline constexpr INT32 RADAR_RADIUS = 38;

enum RadarDotKind : INT32
{
    RADAR_DOT_NEUTRAL = 0,
    RADAR_DOT_HOSTILE = 1,
    RADAR_DOT_FRIENDLY = 2,
    RADAR_DOT_HEARD = 3,
    RADAR_DOT_ITEM = 4,
    RADAR_DOT_MISSILE = 5,
};
inline constexpr INT32 RADAR_DOT_KINDS = 6;
inline constexpr INT32 RADAR_BAND_BELOW = 0;
inline constexpr INT32 RADAR_BAND_LEVEL = 1;
inline constexpr INT32 RADAR_BAND_ABOVE = 2;

// One dot placed this frame.
struct RadarDot
{
    INT32 x, y;
    INT32 iKind;
    INT32 iBand;
    bool fHighlight;
};

void MGSRadarSetOn(bool fOn);
void MGSRadarMapCreate();
void MGSRadarUpdate();
void MGSRadarAddDot(const Vector3& offset, INT32 iKind, bool fHighlight);
void MGSRadarToggleScale();
void MGSRadarSetLarge();
void MGSRadarSetSmall();
// While the radar section is shown: the large scale in combat, the small one
// outside.
void MGSRadarFollowCombat();
// The section's layer over the frame buffer, made once: from then on the
// radar's nodes are drawn over the panel's picture.
void MGSRadarCreateViewport();
bool MGSRadarHasViewport();
void MGSRadarRelease();

// The dots placed by the last update, in placing order.
const std::vector<RadarDot>& MGSRadarDots();
// The scale in use: the pixel radius of the inner ring, the inner radius and
// the outer range in world units.
void MGSRadarScale(float* pflScale, float* pflInner, float* pflRange);
bool MGSRadarIsLarge();

// The rim, cone and cage as the last build made them (tests read these).
struct RadarFrameView
{
    bool fCone = false;
    bool fRim = false;
    bool fCage = false;
    INT32 iRimImage = -1;  // the compass rim's image, -1 none
    INT32 iCageImage = -1; // the cage's image, -1 none
    INT32 iConeDegrees = 0;
    INT32 iRimDegrees = 0;
    INT32 iCageBadges = 0; // members' badges drawn on the large cage
};
RadarFrameView MGSRadarFrame();
