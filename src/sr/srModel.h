#pragma once
// Models, mesh models, the triangle-mesh record, model instances and the modeller.
//
// Model change bits (srModel::setChanged):
//   0x1 SR_MODEL_NOTIFY             tell every client now (updateAllClients)
//   0x2 SR_MODEL_GEOMETRY_CHANGED   positions, normals or topology changed
//   0x4 SR_MODEL_COLORS_CHANGED     vertex colours changed
//   0x8 SR_MODEL_BOUNDS_DIRTY       the bounds are recomputed before they are next read
// Mesh culling bits (srMeshModel::setCullFlags):
//   0x10 SR_CULL_NO_BOX      the device does not test the bounding box
//   0x20 SR_CULL_NO_SPHERE   the device does not test the bounding sphere
//   0x40 SR_CULL_SEE_THROUGH translucent: drawn after the opaque meshes
// Depth value (srMeshModel::setDepthValue): 0 draws normally; a value below 0
// draws the mesh after everything else and over it (no depth test).
//
// Sides: side 0 holds the vertex colours and vertex materials of the front of
// the triangles; side 1, present only when made, those of their back.

#include "sr/srNode.h"
#include "sr/srShader.h"

class srMaterial;
class srTexture;

inline constexpr UINT32 SR_MODEL_NOTIFY = 0x1;
inline constexpr UINT32 SR_MODEL_GEOMETRY_CHANGED = 0x2;
inline constexpr UINT32 SR_MODEL_COLORS_CHANGED = 0x4;
inline constexpr UINT32 SR_MODEL_BOUNDS_DIRTY = 0x8;
inline constexpr UINT32 SR_CULL_NO_BOX = 0x10;
inline constexpr UINT32 SR_CULL_NO_SPHERE = 0x20;
inline constexpr UINT32 SR_CULL_SEE_THROUGH = 0x40;

inline constexpr INT32 SR_MAX_STAGES = 4;
inline constexpr INT32 SR_SIDES = 2;

class srModel : public srClassSupport<srModel, srClass, 0x2000, true>
{
  public:
    static const char* sGetClassName() { return "srModel"; }

    // What shows a model (a model instance); it holds a reference on its model.
    class Client
    {
      public:
        Client() = default;
        virtual ~Client();
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;
        virtual void setModel(srModel* model);
        // Called when the model changed; kind is the model's change bits.
        virtual void updateClient(UINT32 kind);
        virtual srModel* getModel() const { return m_pModel; }
        UINT32 getUpdateCount() const { return m_uiUpdates; }

      private:
        friend class srModel;
        srModel* m_pModel = nullptr;
        UINT32 m_uiUpdates = 0;
    };

    srModel() = default;
    ~srModel() override;

    virtual INT32 getBoundingSphere(srVector3T<float>& centre, float& radius);
    virtual INT32 getBoundingBox(srVector3T<float>& minimum, srVector3T<float>& maximum);
    // Device side: draws the model.
    virtual void render(srGERD* device);
    virtual void updateAllClients(UINT32 kind);

    // Sets change bits; SR_MODEL_NOTIFY tells the clients at once.
    void setChanged(UINT32 bits);
    void clearChanged(UINT32 bits) { m_uiChanged &= ~bits; }
    UINT32 getChanged() const { return m_uiChanged; }
    INT32 getClientCount() const { return static_cast<INT32>(m_clients.size()); }

    srModel& operator=(const srModel& other);

  protected:
    srModel(const srModel& other) : srClassSupport(other) {}
    UINT32 m_uiChanged = SR_MODEL_BOUNDS_DIRTY;

  private:
    std::vector<Client*> m_clients;
};

// One texture stage of a side of the triangle-mesh record.
struct srTriMeshStage
{
    srMaterial* pMaterial = nullptr;
    srTexture* pTexture = nullptr;                  // one texture for every triangle, or
    srTexture* const* ppTextureTable = nullptr;     // one per polygon
    const srVector3T<float>* pColors = nullptr;     // vertex colours
    srMaterial* const* ppVertexMaterials = nullptr; // vertex materials
    const srMap* pMaps = nullptr;                   // texture coordinates
    INT32 iMapCount = -1;                    // entries of pMaps; below 0: as many as the vertices
    const srPolyUVIndex* pUVIndex = nullptr; // corners' texture-coordinate indexes
    UINT32 uiShader = 0;                     // 0: the record's default word
    const UINT32* puiShaderTable = nullptr;  // one word per polygon, or null
};

// Everything the device needs to draw a mesh, filled by getTriMesh.
struct srTriMesh
{
    INT32 iTriangleCount = 0;
    INT32 iVertexCount = 0;
    const srPolyVertex* pTriangles = nullptr;
    const srVertLoc* pPositions = nullptr;
    const srVertLoc* pNormals = nullptr;
    const srPolyEqtns* pPlanes = nullptr;
    const INT32* piActiveTable = nullptr; // triangles to draw, or null for all
    INT32 iActiveCount = 0;
    srVector3T<float> vBoxMin{0, 0, 0};
    srVector3T<float> vBoxMax{0, 0, 0};
    srVector3T<float> vSphereCentre{0, 0, 0};
    float fSphereRadius = 0.0f;
    UINT32 uiFlags = 0; // the mesh's culling bits
    UINT32 uiSides = 0; // bit s: side s present
    float fDepthValue = 0.0f;
    UINT32 uiDefaultShader = SR_SHADER_DEFAULT;
    INT32 aiStageCount[SR_SIDES] = {0, 0};
    srTriMeshStage aStages[SR_SIDES][SR_MAX_STAGES];
};

class srMeshModel : public srClassSupport<srMeshModel, srModel, 0x2010>
{
  public:
    static const char* sGetClassName() { return "srMeshModel"; }

    srMeshModel();
    srMeshModel(INT32 vertexCount, INT32 polygonCount);
    ~srMeshModel() override;

    // Drops everything and makes zeroed arrays for the counts; false (and an
    // empty mesh) when memory runs out.
    bool reset(INT32 vertexCount, INT32 polygonCount);
    INT32 getVertexCount() const { return m_iVertexCount; }
    INT32 getPolygonCount() const { return m_iPolygonCount; }

    srVertLoc* getVertexLoc() { return m_pVertexLoc; }
    srVertLoc* getVertexNormals() { return m_pVertexNormal; }
    // Per-vertex colour accumulators (red, green, blue) for baked lighting.
    srVector3T<float>* getVertexDIG() { return m_pVertexDIG; }
    srPolyVertex* getPolyVertex() { return m_pPolyVertex; }
    srPolyUVIndex* getPolyUVIndex() { return m_pPolyUVIndex; }
    srPolyEqtns* getPolyEqtns() { return m_pPolyEqtns; }
    const srVertLoc* getVertexLoc() const { return m_pVertexLoc; }
    const srPolyVertex* getPolyVertex() const { return m_pPolyVertex; }

    bool setMapCount(INT32 count);
    INT32 getMapCount() const { return m_iMapCount; }
    srMap* getMaps() { return m_pMaps; }

    // Vertex colours of a side; side 1 is made by createVertexColors.
    srVector3T<float>* getVertexColors(INT32 side = 0) { return m_apVertexColors[side & 1]; }
    bool createVertexColors(INT32 side);
    // Vertex materials (counted references); the table is made on first use.
    bool setVertexMaterial(INT32 vertex, srMaterial* material, INT32 side = 0);
    srMaterial* const* getVertexMaterials(INT32 side = 0) const
    {
        return m_appVertexMaterials[side & 1];
    }
    // The shade index of every vertex (vertices with one index share a normal);
    // null until made.
    INT32* createShadeIndexTable();
    INT32* getShadeIndexTable() { return m_piShadeIndex; }
    // One shader word per polygon; null until made.
    UINT32* createPolyShaders();
    UINT32* getPolyShaders() { return m_puiPolyShader; }

    void setPolyTexture(INT32 polygon, srTexture* texture);
    srTexture* getPolyTexture(INT32 polygon) const;
    srTexture* const* getPolyTextures() const { return m_ppPolyTexture; }
    void setMaterial(srMaterial* material);
    srMaterial* getMaterial() const { return m_pMaterial; }
    void setTexture(INT32 slot, srTexture* texture);
    srTexture* getTexture(INT32 slot) const;
    void setShader(UINT32 word, INT32 stage = 0);
    UINT32 getShader(INT32 stage = 0) const;

    // The polygons to draw; a count below 0 drops the table (all are drawn).
    INT32* setActivePolygonCount(INT32 count);
    INT32* getActivePolygonTable() { return m_piActive; }
    INT32 getActivePolygonCount() const { return m_iActiveCount; }

    void setCullFlags(UINT32 bits) { m_uiCullFlags |= bits; }
    void clearCullFlags(UINT32 bits) { m_uiCullFlags &= ~bits; }
    UINT32 getCullFlags() const { return m_uiCullFlags; }
    void setDepthValue(float value) { m_fDepthValue = value; }
    float getDepthValue() const { return m_fDepthValue; }

    void setBounds(const srVector3T<float>& minimum, const srVector3T<float>& maximum,
                   const srVector3T<float>& centre, float radius);
    INT32 getBoundingSphere(srVector3T<float>& centre, float& radius) override;
    INT32 getBoundingBox(srVector3T<float>& minimum, srVector3T<float>& maximum) override;

    // Permute the polygons (or vertices): entry i of the map is the old index
    // of the item that takes position i. Vertex reindexing renumbers the corners.
    virtual bool reindexPolygons(const INT32* map);
    virtual bool reindexVertices(const INT32* map);
    // The record for the device, brought up to date first.
    virtual const srTriMesh* getTriMesh();
    virtual void getTriMesh(srTriMesh& record);
    // Device side: draws a record through srRenderTriMesh; a derived model
    // may draw it its own way.
    virtual void renderTriMesh(srGERD* device, srTriMesh& record);
    virtual void updateTriMesh();
    // Box of the positions (a mesh without vertices gets the point 0), its
    // centre and the centre-to-corner radius.
    virtual void calculateBounds();
    // Unit normal and distance of every polygon; a degenerate one gets 0, 0, 0, 0.
    virtual void calculatePolygonNormals();
    // Unit sums of the normals of the polygons using each vertex (per shade
    // index when there is a table).
    virtual void calculateVertexNormals();

    srMeshModel& operator=(const srMeshModel& other);

  protected:
    srMeshModel(const srMeshModel& other);

  private:
    void freeArrays();
    bool copyArraysFrom(const srMeshModel& other);

    INT32 m_iVertexCount = 0;
    INT32 m_iPolygonCount = 0;
    INT32 m_iMapCount = 0;
    srVertLoc* m_pVertexLoc = nullptr;
    srVertLoc* m_pVertexNormal = nullptr;
    srVector3T<float>* m_pVertexDIG = nullptr;
    srVector3T<float>* m_apVertexColors[SR_SIDES] = {};
    srMaterial** m_appVertexMaterials[SR_SIDES] = {};
    INT32* m_piShadeIndex = nullptr;
    srMap* m_pMaps = nullptr;
    srPolyVertex* m_pPolyVertex = nullptr;
    srPolyUVIndex* m_pPolyUVIndex = nullptr;
    srPolyEqtns* m_pPolyEqtns = nullptr;
    srTexture** m_ppPolyTexture = nullptr;
    UINT32* m_puiPolyShader = nullptr;
    INT32* m_piActive = nullptr;
    INT32 m_iActiveCount = -1;
    srMaterial* m_pMaterial = nullptr;
    srTexture* m_apTexture[SR_MAX_STAGES] = {};
    UINT32 m_auiShader[SR_MAX_STAGES] = {SR_SHADER_DEFAULT, SR_SHADER_DEFAULT, SR_SHADER_DEFAULT,
                                         SR_SHADER_DEFAULT};
    UINT32 m_uiCullFlags = 0;
    float m_fDepthValue = 0.0f;
    srVector3T<float> m_vBoxMin{0, 0, 0}, m_vBoxMax{0, 0, 0}, m_vCentre{0, 0, 0};
    float m_fRadius = 0.0f;
    srTriMesh m_triMesh;
};

// A node that shows a model.
class srModelInstance : public srClassSupport<srModelInstance, srNode, 0x1100>,
                        public srModel::Client
{
  public:
    static const char* sGetClassName() { return "srModelInstance"; }

    srModelInstance();
    explicit srModelInstance(srNode* parent);
    ~srModelInstance() override;

    // Always turned to face the viewer (set by the library's own users).
    void setScreenFacing(bool on) { m_fScreenFacing = on; }
    bool isScreenFacing() const { return m_fScreenFacing; }
    // A further turn about an axis, applied when drawing.
    void setExtraRotation(double angle, const srVector3T<double>& axis);
    double getExtraAngle() const { return m_dExtraAngle; }
    const srVector3T<double>& getExtraAxis() const { return m_vExtraAxis; }
    // Device exclusion bits ORed in while the instance is drawn.
    void setExclusionMask(UINT32 mask) { m_uiExclusionMask = mask; }
    UINT32 getExclusionMask() const { return m_uiExclusionMask; }

    // Lists itself when not hidden and it has a model, runs the hook, then
    // the children unless flag 1 is set.
    void traverse(srTraverseInfo& info) override;
    // Device side: draws the model at the instance's placement
    // (srRenderModelInstance).
    void process(srProcessInfo& info, INT32 type) override;
    // The model's box, scaled by the node's scale.
    void getLocalBounds(srBoundInfo& bounds) override;

    srModelInstance& operator=(const srModelInstance& other);

  protected:
    srModelInstance(const srModelInstance& other);

  private:
    bool m_fScreenFacing = false;
    double m_dExtraAngle = 0.0;
    srVector3T<double> m_vExtraAxis{0, 1, 0};
    UINT32 m_uiExclusionMask = 0;
};

// Builds simple meshes and converts them into mesh models.
class srModeler : public srClassSupport<srModeler, srClass, 0x3000>
{
  public:
    static const char* sGetClassName() { return "srModeler"; }

    srModeler() = default;
    ~srModeler() override;

    // nx by ny quads over x and y from -0.5 to 0.5 at z 0, facing -z; texture
    // coordinates u = x + 0.5, v = 0.5 - y (v grows downward like image rows).
    bool createGrid(INT32 nx, INT32 ny);
    // A closed box; every face's corners get (1, 1), (0, 1), (0, 0), (1, 0).
    bool createBox(const srVector3T<float>& minimum, const srVector3T<float>& maximum);
    // Texture coordinates of a grid from an origin and an extent: u = u0 + (x + 0.5) du,
    // v = v0 + (0.5 - y) dv.
    void planarMap(float u0, float v0, float du, float dv);
    void scale(float x, float y, float z);
    void setShader(UINT32 word) { m_uiShader = word; }
    void setMaterial(srMaterial* material);
    void setTexture(srTexture* texture);
    // Mode 1: the model's contents are replaced by the modeller's mesh. False
    // for another mode, without a mesh, or when memory runs out.
    bool convert(srMeshModel* model, INT32 mode);
    // Forgets the mesh (material and texture too).
    void discard();

  private:
    struct Vertex
    {
        srVector3T<float> position, normal;
        srMap map;
    };
    std::vector<Vertex> m_vertices;
    std::vector<srPolyVertex> m_triangles;
    bool m_fGrid = false;
    UINT32 m_uiShader = SR_SHADER_DEFAULT;
    srMaterial* m_pMaterial = nullptr;
    srTexture* m_pTexture = nullptr;
};
