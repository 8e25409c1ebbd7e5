#pragma once
// The page about one spell: its name, level and cost above an animated
// picture of its realm, and a scrolling list of its classes, targets, kind,
// range, amount, duration and the effect and description texts of the two
// spell text databases.

#include "platform/Types.h"
#include "platform/WideString.h"
#include "ui/dialogs/MonsterInfoDialog.h"

struct GameTimer;

inline constexpr INT32 SPELL_INFO_X = 156;
inline constexpr INT32 SPELL_INFO_Y = 90;
inline constexpr INT32 SPELL_INFO_WIDTH = 330;
inline constexpr INT32 SPELL_INFO_HEIGHT = 300;
inline constexpr const char* SPELL_INFO_BACKGROUND_FILE = "Data\\Dialogs\\popup_spellinfo.dvg";
inline constexpr float SPELL_INFO_FRAME_SECONDS = 0.05f;

// The realm pictures of the image table and their frame counts (realms 0..5).
struct RealmAnimation
{
    INT32 iImage;
    UINT32 uiFrames;
};
inline constexpr INT32 REALM_ANIMATION_COUNT = 6;
extern const RealmAnimation RealmAnimations[REALM_ANIMATION_COUNT];

class SpellInfoDialog : public InfoDialog
{
  public:
    explicit SpellInfoDialog(INT32 iSpellNumber);
    ~SpellInfoDialog() override;

    UINT32 Create() override;
    void Update() override;

    bool FillText();
    void DrawHeader();
    ControlRect TextRect() const;

    INT32 iSpell = 0;
    GameTimer* AnimTimer = nullptr;
    UINT32 uiAnimFrame = 0;
};

// The duration text of a base and a per-level duration in game turns (9999
// permanent); a mismatch of their units is logged with the spell's name.
WideString SpellDurationText(INT32 iBase, INT32 iPerLevel, const WCHAR16* wzSpellName);

void SpellInfoScrolled(dvScrollBar* pBar, INT32 iTop);
