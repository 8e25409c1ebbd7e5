#pragma once
// The middle of the trap panel: eight trap-device buttons in two rows, the
// list of the fifteen trap types in which the player names the trap, the
// progress bar of an inspection or a disarm attempt, and the glow of "Knock
// Knock". The list decides which devices can be clicked; the inspection
// results of the selected member are shown over the devices.

#include "level/GameTimer.h"
#include "platform/Types.h"
#include "ui/Controls.h"

inline constexpr INT32 TRAP_LIST_ROWS = 6;

// What the device panel reports to the trap panel.
class TrapDeviceOwner
{
  public:
    virtual ~TrapDeviceOwner() = default;
    virtual void OnDeviceClicked(INT32 iDevice) = 0;
};

class TrapDeviceButton final : public TextButton
{
  public:
    TrapDeviceButton(Panel* pPanel, INT32 iDevice);

    void Draw(bool fForced) override;
    void OnMouseEnter(bool fRedrawPanel) override;
    void OnLeftDown(bool fRedrawPanel) override;
    void OnLeftUp(bool fRedrawPanel) override;

    bool Latched() const { return (uiStyle & BUTTON_LATCHED) != 0; }

    INT32 iDevice;
    INT32 iOverlay = -1;
    UINT8 fBlocked = 0;
};

class TrapTypeList;

// The list's listener: the selection changed.
class TrapTypeListener
{
  public:
    virtual ~TrapTypeListener() = default;
    virtual void SelectTrapType(INT32 iRow) = 0;
};

class TrapTypeList final : public ControlBase, public ScrollListener
{
  public:
    TrapTypeList(Panel* pPanel, UINT32* puiScrollSet, TrapTypeListener* pListener);
    ~TrapTypeList() override;

    void Draw(bool fForced) override;
    void OnMouseLeave(bool fRedrawPanel) override;
    void OnMouseMove(bool fLeftHeld) override;
    void OnMouseWheel(INT32 iNotches) override;
    void OnLeftUp(bool fRedrawPanel) override;
    // The virtual-key code; true for the six keys the list takes.
    bool OnKey(UINT32 uiKey);
    void OnControl(ScrollPanel* pPanel) override;

    void Select(INT32 iRow);
    void EnableScroll(bool fOn);

    INT32 uiCount;
    INT32 uiRows;
    INT32 iSelected = 0;
    INT32 iHover = -1;
    INT32 iTop = 0;
    TrapTypeListener* pListener;
    ScrollPanel* pScroll = nullptr;
    TextLabel rowLabels[TRAP_LIST_ROWS];

  private:
    INT32 RowAt(INT32 iMouseY) const;
};

class TrapDevicePanel final : public Panel, public ControlListener, public TrapTypeListener
{
  public:
    TrapDevicePanel(TrapDeviceOwner* pOwner, UINT32* puiDeviceSet, UINT32* puiListSet);

    void SelectTrapType(INT32 iRow) override;
    void OnControl(ControlBase* pControl) override;
    // The results of one member (eight values), or none.
    void ShowResults(const INT32* piResults);
    void StartBar(const char16_t* wzLabel, float flEnd, float flSeconds);
    void StartGlow();
    // The glow and the bar; true while the bar runs.
    bool Step();
    void Draw(bool fFull);
    // Every device that is not latched blocked or unblocked.
    void BlockDevices(bool fBlock);
    void EnableRegions(bool fOn);

    TrapDeviceButton* apDeviceButtons[8] = {};
    TrapTypeList* pTypeList = nullptr;
    INT32 iSelectedType = 0;
    TrapDeviceOwner* pOwner;
    const INT32* piResults = nullptr;
    UINT8 fBarActive = 0;
    float flBarEnd = 0;
    float flBarNow = 0;
    INT32 iBarDrawn = 0;
    GameTimer BarTimer;
    TextLabel BarLabel;
    GameTimer GlowTimer;
    UINT32 uiGlowTicks = 0;
    UINT8 fGlow = 0;
    UINT8 fGlowDirty = 0;

  private:
    void ApplyOverlays();
};
