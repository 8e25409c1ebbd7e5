#pragma once
// An animated texture: a list of frame textures shown one at a time. Its
// name is the name of its image list. The device sees the current frame,
// which is chosen by time (loop, ping-pong, once), at random, or set from
// outside (manual), each time the device asks for the frame handle.

#include <vector>

#include "render/dvClassIds.h"
#include "sr/srTexture.h"

// Play modes.
inline constexpr UINT8 DV_ANIM_LOOP = 0;
inline constexpr UINT8 DV_ANIM_PINGPONG = 1;
inline constexpr UINT8 DV_ANIM_ONCE = 2;
inline constexpr UINT8 DV_ANIM_MANUAL = 3;
// Random kinds.
inline constexpr INT32 DV_ANIM_RANDOM_NONE = 0;
inline constexpr INT32 DV_ANIM_RANDOM_FRAME = 1;
inline constexpr INT32 DV_ANIM_RANDOM_START = 2;

inline constexpr float DV_ANIM_DEFAULT_FPS = 15.0f;

class dvTextureAnim : public srClassSupport<dvTextureAnim, srTexture, DV_CLASS_TEXTURE_ANIM>
{
  public:
    static const char* sGetClassName() { return "dvTextureAnim"; }

    dvTextureAnim();
    ~dvTextureAnim() override;

    // Appends a frame (a reference is held).
    void AddFrame(srTexture* pFrame);
    INT32 GetFrameCount() const { return static_cast<INT32>(m_frames.size()); }
    // Frame i; an index outside the frames gives the first frame (null
    // without frames).
    srTexture* GetFrame(INT32 i) const;
    void SetCurrentFrame(INT32 i);
    INT32 GetCurrentFrame() const { return m_iCurrent; }

    // Picks the frame for now from the mode and the random kind.
    void UpdateFrame();
    // current frame = frame, start tick = now.
    void Restart(INT32 iFrame);
    bool IsAtEnd() const;
    // Dimensions of the first frame (1 x 1 without frames).
    void SetupDefaultValues();

    UINT8 m_ubMode = DV_ANIM_LOOP;
    UINT32 m_uiStartFrame = 0;
    float m_flFramesPerSecond = DV_ANIM_DEFAULT_FPS;
    UINT32 m_uiStartTick = 0;
    INT32 m_iRandomKind = DV_ANIM_RANDOM_NONE;
    float m_flProbability = -1.0f;
    bool m_fRunning = false;
    INT32 m_iDirection = 1;

    UINT32 getTextureFrameHandle() override;
    void getDimensions(INT32& width, INT32& height) const override;
    void getMipmapData(srMipmapRequest& request) override;
    void getMipmapLevelPartial(srPartialRequest& request) override;
    void unloadImage() override;
    void prepareImage() override;

    void copyFields(const dvTextureAnim& source);

  private:
    srTexture* Current() const { return GetFrame(m_iCurrent); }
    void StepTimed(INT32 k, bool fRandomRun);

    std::vector<srTexture*> m_frames;
    INT32 m_iCurrent = 0;
};

// A new animated texture with the source's settings and frames (its own
// references), current frame 0, direction 1, started now; null on failure.
dvTextureAnim* CopyTextureAnim(const dvTextureAnim* pSource);

// Called by the destructor before the frames are released (the mesh reader
// drops its material-list cache when it lists the texture).
using dvTextureAnimDestroyHook = void (*)(dvTextureAnim* pTexture);
void SetTextureAnimDestroyHook(dvTextureAnimDestroyHook hook);
