#pragma once
// Model instances: the scene nodes that place an engine mesh. The 3D
// instance draws the whole chain of sub-meshes with its frame blended toward
// the next, its skin and polygon blanking, a per-instance ambient tint, the
// engine's own face selection, a pulsing glow shell and an item indicator.
// The 2D instance of the overlay scenes draws its model with an optional
// glow that pulses between two colours.

#include <memory>
#include <vector>

#include "render/dvClassIds.h"
#include "sr/srModel.h"

class dvMeshModel;
class dvMaterial;
class srMaterial;
class srTexture;

// Instance flag bits.
inline constexpr UINT32 DV_INSTANCE_ITEM_INDICATOR = 0x8;
inline constexpr UINT32 DV_INSTANCE_NOT_PICKABLE = 0x10;

inline constexpr INT32 DV_GLOW_SHELL = 0;
inline constexpr INT32 DV_GLOW_BODY = 1;
inline constexpr INT32 DV_GLOW_PERIOD_MS = 2000;

class dvModelInstance
    : public srClassSupport<dvModelInstance, srModelInstance, DV_CLASS_MODEL_INSTANCE>
{
  public:
    static const char* sGetClassName() { return "dvModelInstance"; }

    dvModelInstance() : dvModelInstance(nullptr) {}
    explicit dvModelInstance(srNode* pParent);
    ~dvModelInstance() override;

    void copyFields(const dvModelInstance& source);

    void traverse(srTraverseInfo& info) override;
    void process(srProcessInfo& info, INT32 type) override;

    // The head sub-mesh, or null when the model is not an engine mesh.
    dvMeshModel* GetMeshModel() const;

    void SetGlowColour(float r, float g, float b, float a);
    const float* GetGlowColour() const { return m_aflGlow; }
    bool HasGlow() const;
    void SetGlowMode(INT32 iMode) { m_iGlowMode = iMode; }
    srMaterial* GetGlowMaterial() const { return m_pGlowMaterial; }
    UINT32 GetInstanceFlags() const { return m_uiFlags; }
    void SetInstanceFlags(UINT32 uiBits) { m_uiFlags |= uiBits; }
    void ClearInstanceFlags(UINT32 uiBits) { m_uiFlags &= ~uiBits; }
    void SetMultiMeshIndex(INT32 iIndex) { m_iMultiMeshIndex = iIndex; }
    INT32 GetMultiMeshIndex() const { return m_iMultiMeshIndex; }
    void SetFrame(INT32 iFrame) { m_iFrame = iFrame; }
    INT32 GetFrame() const { return m_iFrame; }
    void SetBlendFactor(float t) { m_flBlend = t; }
    float GetBlendFactor() const { return m_flBlend; }
    void SetLightScale(float r, float g, float b) { m_vLightScale.set(r, g, b); }
    void SetOpacityOverride(bool fOn, float flValue);
    void SetColourOverride(bool fOn, float flValue);
    // Added to the red, green and blue of the instance's engine materials
    // while it is drawn (a shown prop part starts at zero).
    void SetColourOffsets(float r, float g, float b);
    const float* GetColourOffsets() const { return m_aflColourOffset; }

    // ---- skins
    INT32 AddSkinSlot(const char* zName);
    INT32 AddExistingSkinSlot(const char* zName);
    INT32 FindSkinByName(const char* zName) const;
    // Selects a slot (-1: the mesh's own textures).
    void SetCurrentSkin(INT32 iSlot) { m_iCurrentSkin = iSlot; }
    INT32 GetCurrentSkin() const { return m_iCurrentSkin; }
    INT32 GetSkinSlotCount() const { return static_cast<INT32>(m_skinSlots.size()); }
    INT32 GetSkinSlot(INT32 iSlot) const;
    bool ReplaceSkinTexture(INT32 iSlot, const char* zTextureName, srTexture* pTexture);
    srTexture* GetMouthTexture() const;

    // The uniform scale of the indicator over a record of box height h.
    static float IndicatorScale(float h);

  private:
    // The skin id of the current slot on a sub-mesh, or -1.
    INT32 SkinIdOn(dvMeshModel* pMesh) const;
    void EnsureGlowMaterial();

    float m_aflGlow[4] = {0, 0, 0, 0};
    srMaterial* m_pGlowMaterial = nullptr; // a reference is held
    UINT32 m_uiFlags = 0;
    INT32 m_iMultiMeshIndex = -1;
    INT32 m_iFrame = 0;
    INT32 m_iCurrentSkin = -1;
    std::vector<INT32> m_skinSlots;
    INT32 m_iGlowMode = DV_GLOW_SHELL;
    srVector3T<float> m_vLightScale{1.0f, 1.0f, 1.0f};
    bool m_fOpacityOverride = false;
    float m_flOpacity = 1.0f;
    bool m_fColourOverride = false;
    float m_flColour = 1.0f;
    float m_flBlend = 0.0f;
    float m_aflColourOffset[3] = {0.0f, 0.0f, 0.0f};
};

class dvModelInstance2D
    : public srClassSupport<dvModelInstance2D, srModelInstance, DV_CLASS_MODEL_INSTANCE_2D>
{
  public:
    static const char* sGetClassName() { return "dvModelInstance2D"; }

    dvModelInstance2D() : dvModelInstance2D(nullptr) {}
    explicit dvModelInstance2D(srNode* pParent);
    ~dvModelInstance2D() override;

    void copyFields(const dvModelInstance2D& source);

    void process(srProcessInfo& info, INT32 type) override;

    // Shows the model without sphere or box tests.
    void SetModel2D(srModel* pModel);
    void SetGlow(bool fOn);
    bool IsGlowOn() const { return m_ubGlowOn != 0; }
    void SetGlowColors(const float* pA, const float* pB);
    void SetGlowPeriod(INT32 iMs) { m_iGlowPeriod = iMs; }
    srMaterial* GetGlowMaterial() const { return m_pGlowMaterial; }

    INT32 m_iSquare = 0;
    UINT16 m_usWidth = 0;
    UINT16 m_usHeight = 0;
    UINT16 m_usX = 0;
    UINT16 m_usY = 0;
    UINT8 m_ubKind = 0;

  private:
    INT32 m_iGlowPeriod = DV_GLOW_PERIOD_MS;
    UINT8 m_ubGlowOn = 0;
    std::unique_ptr<float[]> m_pGlowA;
    std::unique_ptr<float[]> m_pGlowB;
    srMaterial* m_pGlowMaterial = nullptr; // a reference is held
};

INT32 GetOverlayNodeWidth(const dvModelInstance2D* pNode);
INT32 GetOverlayNodeHeight(const dvModelInstance2D* pNode);
// The pulse colour of a 2D glow at tick T: |sin(2 pi (T mod P) / P)| of the
// way from A to B, alpha 1.
void GlowPulseColour(const float* pA, const float* pB, INT32 iPeriod, UINT32 uiTick, float* pOut);
