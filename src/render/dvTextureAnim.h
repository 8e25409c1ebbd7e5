#pragma once
// An animated texture: a list of frame textures shown one at a time. Its
// name is the name of its image list. The device sees the current frame.

#include <vector>

#include "render/dvClassIds.h"
#include "sr/srTexture.h"

class dvTextureAnim : public srClassSupport<dvTextureAnim, srTexture, DV_CLASS_TEXTURE_ANIM>
{
  public:
    static const char* sGetClassName() { return "dvTextureAnim"; }

    dvTextureAnim() = default;
    ~dvTextureAnim() override;

    // Appends a frame (a reference is held).
    void AddFrame(srTexture* pFrame);
    INT32 GetFrameCount() const { return static_cast<INT32>(m_frames.size()); }
    srTexture* GetFrame(INT32 i) const;
    void SetCurrentFrame(INT32 i);
    INT32 GetCurrentFrame() const { return m_iCurrent; }

    UINT32 getTextureFrameHandle() override;
    void getDimensions(INT32& width, INT32& height) const override;
    void getMipmapData(srMipmapRequest& request) override;
    void getMipmapLevelPartial(srPartialRequest& request) override;
    void unloadImage() override;
    void prepareImage() override;

    void copyFields(const dvTextureAnim& source);

  private:
    srTexture* Current() const { return GetFrame(m_iCurrent); }

    std::vector<srTexture*> m_frames;
    INT32 m_iCurrent = 0;
};
