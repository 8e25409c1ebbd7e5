#pragma once
// A texture that loads its image from a file (Targa or JPEG, loose or inside
// a library file) only when the renderer first needs it, and drops the image
// after the upload unless it is kept.
//
// States: prepared (image held), unloaded (SR_TEXTURE_NEEDS_PREPARE: the next
// prepareImage or upload loads the file) and failed (SR_TEXTURE_FAILED: the
// frame handle reads 0 until the name is set again or the texture unloaded).

#include <string>

#include "render/dvClassIds.h"
#include "sr/srTexture.h"

inline constexpr UINT32 DV_TEXTURE_KEEP = 0x1;

class dvTextureFile : public srClassSupport<dvTextureFile, srTexture, DV_CLASS_TEXTURE_FILE>
{
  public:
    static const char* sGetClassName() { return "dvTextureFile"; }

    // No file name, not kept.
    dvTextureFile();
    // The name becomes the instance name too; a kept texture with a name
    // loads its image at once.
    dvTextureFile(const char* zFileName, bool fKeep);
    ~dvTextureFile() override;

    void SetFileName(const char* zFileName);
    const char* GetFileName() const { return m_strFileName.c_str(); }
    bool HasFileName() const { return !m_strFileName.empty(); }
    void LoadTextureSurface();
    void ReleaseSurface();

    UINT32 getTextureFrameHandle() override;
    void getMipmapData(srMipmapRequest& request) override;
    void getMipmapLevelPartial(srPartialRequest&) override {}
    void unloadImage() override;
    void prepareImage() override;
    srColorSurface* getSourceSurface() override { return m_pImage; }

    UINT32 GetKeep() const { return m_uiKeep; }
    srColorSurface* GetImage() const { return m_pImage; }
    bool HasAlpha() const { return m_ubAlpha != 0; }
    UINT32 GetFrameHandle() const { return m_uiFrameHandle; }

    void copyFields(const dvTextureFile& source);

  private:
    UINT32 m_uiKeep = 0;
    std::string m_strFileName;
    srColorSurface* m_pImage = nullptr; // a reference is held
    UINT32 m_uiFrameHandle = 0;
    UINT8 m_ubAlpha = 0;
};

// Called by the destructor of every file texture before anything of it is
// released: the mesh reader frees its lookup buffers when it still lists the
// texture. Null (the default) calls nothing.
using dvTextureFileDestroyHook = void (*)(dvTextureFile* pTexture);
void SetTextureFileDestroyHook(dvTextureFileDestroyHook hook);

// A new file texture on the library heap (the constructor above), or null.
dvTextureFile* ConstructFileTexture(const char* zFileName, bool fKeep);
