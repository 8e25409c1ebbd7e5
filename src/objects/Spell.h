#pragma once
// Spell visual effects: short animated objects that show a spell being cast
// or landing (a flash before the camera, an explosion at a point, an aura on
// a monster, a cone from a caster), each read from "data\Spells\<name>.mls"
// with up to 28 cycles (four kinds of seven power variants), and the aiming
// cone shown while a target is chosen.

#include "objects/GrCycle.h"
#include "platform/Types.h"

class Monster;
class dvLight;
struct World;

inline constexpr INT32 SPELL_KIND_FLASH = 0;
inline constexpr INT32 SPELL_KIND_EXPLOSION = 1;
inline constexpr INT32 SPELL_KIND_TARGET = 2;
inline constexpr INT32 SPELL_KIND_CONE = 3;
inline constexpr INT32 SPELL_KINDS = 4;
inline constexpr INT32 SPELL_VARIANTS = 7;
inline constexpr INT32 SPELL_NUM_CYCLES = SPELL_KINDS * SPELL_VARIANTS;
inline constexpr INT32 SPELL_NUM_ICONS = 40;
inline constexpr INT32 SPELL_ICON_NONE = -1;
inline constexpr const char* SPELL_DIRECTORY = "Data\\Spells";
inline constexpr const char* SPELL_GENERIC_EFFECT = "Generic";
inline constexpr const char* SPELL_TARGETING_CONE = "TargetCone";

struct SpellRep : AnimRep
{
    SpellRep() = default;
    SpellRep(const SpellRep& other);
    SpellRep& operator=(const SpellRep&) = delete;
    ~SpellRep() override;

    srNode* GetMeshNode(INT32 iCycle, INT32 iFrame, INT32 iLOD) override;
    INT32 GetCycleFrameCount(INT32 iCycle) override;
    AniMesh* GetAniMesh(INT32 iCycle) override;

    AnimObj* apAnim[SPELL_NUM_CYCLES] = {};
    float aflFrameRate[SPELL_NUM_CYCLES] = {};
    // Each cycle's lights, null for none (owned).
    std::vector<dvLight*>* aplsLights[SPELL_NUM_CYCLES] = {};
    UINT8 fBillboard = 0;
};

class Spell : public GrCycle
{
  public:
    Spell();
    ~Spell() override;

    INT32 GetFrameCount() override;
    bool IsCycleSupported(INT32 iCycle) override;
    INT32 GetCycleCount() override;
    float GetCycleValue() override;
    AnimRep* GetRep() override { return &m_rep; }
    void SetCycle(INT32 iCycle) override;
    AnimObj* GetAnimObj() override;
    AniMesh* GetLODMesh() override;
    bool ReadCycleData(MeshReadInfo* pInfo, INT32 iCycle, bool fLoadNow) override;

    // Slot 16: finished once the cycle stops, else the cycle advances.
    void UpdateFrame();
    // Slot 17: the first supported variant of the kind at or below n.
    INT32 FindCycleVariant(INT32 iKind, INT32 n);
    // Slot 4: the placement of the kind, then the effect is shown.
    void PlaceAndAdd(World* pWorld);
    void AddToWorld(World* pWorld) override { PlaceAndAdd(pWorld); }
    Spell* Copy() const;
    SpellRep& Rep() { return m_rep; }

    INT32 iKind = -1;
    UINT8 fFinished = 0;
    UINT8 fRemoveWhenFinished = 1;
    UINT8 fFixedPlacement = 0;
    float flScale = 1.0f;
    INT32 iMonsterId = 0;
    INT32 aiCallerValues[2] = {0, 0};

    // The scale a Target or Cone effect takes from the monster's bounds.
    void TakeMonsterScale(Monster* pMonster);

  private:
    Spell(const Spell& source);
    // A Target effect sits on the monster, half its height up.
    void FollowMonster(Monster* pMonster);
    // A Cone effect leaves from the casting monster's spell point.
    void FollowCaster(Monster* pMonster);

    SpellRep m_rep;
};

// The cycle name of a cycle number ("FLASH1" .. "CONE7"), null outside.
const char* SpellCycleName(INT32 iCycle);
bool ReadSpellEffect(void* pWorld, const char* pacName, INT32 iKind, Spell** ppSpell);

Spell* CreateSpellFlashEffect(const char* pacName, INT32 iPower, INT32 iValue1, INT32 iValue2);
Spell* CreateSpellExplosionEffect(const Vector3& position, const char* pacName, INT32 iPower,
                                  INT32 iValue1, INT32 iValue2);
Spell* CreateSpellTargetEffect(const char* pacName, INT32 iPower, INT32 iMonsterId, INT32 iValue1,
                               INT32 iValue2);
Spell* CreateSpellConeEffect(const char* pacName, INT32 iPower, INT32 iMonsterId, INT32 iValue1,
                             INT32 iValue2);
Spell* CreateSpellConeEffectAt(const char* pacName, INT32 iPower, const Vector3& position,
                               const Matrix3& orientation, INT32 iValue1, INT32 iValue2);

void ShowSpellIconOverMonster(Monster* pMonster, INT32 iIcon, bool fShow);
void ClearMonsterSpellIcons(Monster* pMonster);
const char* SpellIconName(INT32 iIcon);
void ShowTargetingCone(bool fShow);
Spell* TargetingCone();

void UpdateWorldSpells(World* pWorld);
void DestroyWorldSpells(World* pWorld);
