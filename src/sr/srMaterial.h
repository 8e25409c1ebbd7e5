#pragma once
// Materials: the colours a surface reflects and gives off.
//
// Colour vectors are red, green, blue, alpha from 0 to 1. The diffuse alpha is
// the material's opacity. Material mode (setMode):
//   0 SR_MATERIAL_VERTEX  lit vertex colours drive the surface
//   1 SR_MATERIAL_COLOR   the material's own colours drive it (vertex colours ignored)
// The changed flag tells the device that the parameters must be read again;
// updateParms clears it.

#include "sr/srClass.h"
#include "sr/srDeviceFwd.h"
#include "sr/srMath.h"

inline constexpr INT32 SR_MATERIAL_VERTEX = 0;
inline constexpr INT32 SR_MATERIAL_COLOR = 1;

// What a material answers when the device asks how to draw with it.
struct srMaterialInfo
{
    srVector4T<float> vDiffuse{1, 1, 1, 1};
    srVector4T<float> vAmbient{1, 1, 1, 1};
    srVector4T<float> vSpecular{0, 0, 0, 0};
    srVector4T<float> vEmissive{0, 0, 0, 0};
    float fShininess = 0.0f;
    float fOpacity = 1.0f;
    INT32 iMode = SR_MATERIAL_VERTEX;
};

// Generates texture coordinates for the vertices the vertex pipe processes;
// the device side calls process.
class srTexCoordGenerator : public srClassSupport<srTexCoordGenerator, srClass, 0x2230, true>
{
  public:
    static const char* sGetClassName() { return "srTexCoordGenerator"; }
    virtual void process(srVertexPipe& pipe) = 0;
};

class srMaterialIFace : public srClassSupport<srMaterialIFace, srClass, 0x2200, true>
{
  public:
    static const char* sGetClassName() { return "srMaterialIFace"; }
};

class srMaterial : public srClassSupport<srMaterial, srMaterialIFace, 0x2210>
{
  public:
    static const char* sGetClassName() { return "srMaterial"; }

    srMaterial();
    ~srMaterial() override;

    virtual void getMaterialInfo(srMaterialInfo& info);
    virtual void preProcess(srVertexPipe* pipe);
    virtual void postProcess(srVertexPipe* pipe);
    virtual void updateParms();
    // Back to the defaults: diffuse and ambient white, specular and emissive
    // black, shininess 0, mode 0, no generator; flags the material changed.
    virtual void reset();

    void setDiffuse(float r, float g, float b, float a);
    void setAmbient(float r, float g, float b, float a);
    void setSpecular(float r, float g, float b, float a);
    void setEmissive(float r, float g, float b, float a);
    void setShininess(float shininess);
    void setMode(INT32 mode);
    const srVector4T<float>& getDiffuse() const { return m_info.vDiffuse; }
    const srVector4T<float>& getAmbient() const { return m_info.vAmbient; }
    const srVector4T<float>& getSpecular() const { return m_info.vSpecular; }
    const srVector4T<float>& getEmissive() const { return m_info.vEmissive; }
    float getShininess() const { return m_info.fShininess; }
    INT32 getMode() const { return m_info.iMode; }

    // Holds a reference on the generator.
    void setTexCoordGenerator(srTexCoordGenerator* generator);
    srTexCoordGenerator* getTexCoordGenerator() const { return m_pGenerator; }

    void setChanged(bool changed) { m_fChanged = changed; }
    bool isChanged() const { return m_fChanged; }

    srMaterial& operator=(const srMaterial& other);

  protected:
    srMaterial(const srMaterial& other);

  private:
    srMaterialInfo m_info;
    srTexCoordGenerator* m_pGenerator = nullptr;
    bool m_fChanged = true;
};
