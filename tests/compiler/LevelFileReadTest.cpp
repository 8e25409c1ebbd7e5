/*
 * Checks the editor level reader on level files assembled in memory. A test takes a small valid
 * level, swaps one section for its own bytes, turns the whole into a file image and passes it to
 * the fixture's Read, which gives the parsed level or null. Accepted levels are compared field by
 * field, often ending with the trailing value, which comes out right only if the sections before
 * it were consumed at their exact size. Refused levels are matched with the error line in the
 * captured debug output. Later tests cover truncation, huge counts, list capacities and numbers
 * that are not finite.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "compiler/LevelFileTestSupport.h"
#include "fixtures/CollisionWorld.h"
#include "platform/LittleEndian.h"

namespace
{
using compilertest::EntryBytes;
using compilertest::LevelFileTest;
using compilertest::RichLevel;
using fixtures::AnimObjectSpec;
using fixtures::ByteWriter;
using fixtures::EditorLevel;
using fixtures::MeshSpec;

// Gives the bytes of a level whose prop section holds exactly one prop. The level is taken by
// value, so the caller's copy keeps its own prop section. The prop's version and the version
// inside anim are independent, which lets a test vary one while the other stays fixed.
std::vector<UINT8> WithPropSection(EditorLevel level, UINT8 ubPropVersion,
                                   const AnimObjectSpec& anim,
                                   const std::vector<UINT8>& trigger = {})
{
    level.props = ByteWriter();
    level.props.U32(1);
    fixtures::WriteProp(level.props, ubPropVersion, anim, trigger);
    return level.Bytes();
}

TEST_F(LevelFileTest, SmallestLevelFillsOnlyTheMeshAndTheTexture)
{
    EditorLevel level = EditorLevel::Smallest();
    // Ten extra bytes after the fixed part. They let the position checks at the end tell a reader
    // that stops where it should from one that runs on to the end of the file.
    level.tail = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<UINT8> bytes = level.Bytes();
    auto pLevel = Read(bytes);
    ASSERT_NE(pLevel, nullptr);
    EXPECT_EQ(pLevel->uiSubMeshCount, 1u);
    EXPECT_EQ(pLevel->uiMeshInstanceCount, 1u);
    ASSERT_NE(pLevel->pMeshes, nullptr);
    EXPECT_EQ(pLevel->pMeshes->iVertexCount, 3);
    EXPECT_EQ(pLevel->pMeshes->vertices.size(), 3u);
    EXPECT_EQ(pLevel->pMeshes->vertices[2].y, 1.0f);
    EXPECT_EQ(pLevel->pMeshes->faces.size(), 1u);
    ASSERT_EQ(pLevel->textures.size(), 1u);
    EXPECT_EQ(pLevel->textures[0].Version(), 3);
    EXPECT_EQ(pLevel->textures[0].MapName(0), "wall.tga");
    EXPECT_EQ(pLevel->textures[0].MapName(1), "");
    EXPECT_TRUE(pLevel->lights.empty());
    EXPECT_TRUE(pLevel->monsters.empty());
    EXPECT_TRUE(pLevel->items.empty());
    EXPECT_TRUE(pLevel->props.empty());
    EXPECT_TRUE(pLevel->bitmaps.empty());
    EXPECT_TRUE(pLevel->cameras.empty());
    EXPECT_EQ(pLevel->uiFogPresent, 0u);
    EXPECT_TRUE(pLevel->triggers.empty());
    EXPECT_TRUE(pLevel->clipPlanes.empty());
    EXPECT_TRUE(pLevel->particleSystems.empty());
    EXPECT_TRUE(pLevel->namedPositions.empty());
    EXPECT_TRUE(pLevel->switchList.empty());
    EXPECT_EQ(pLevel->afPropLightColour[2], 0.3f);
    EXPECT_EQ(pLevel->uiTrailingValue, level.uiTrailingValue);
    // The reader stops just after the fixed part, before the tail.
    EXPECT_EQ(pLevel->uiEndPosition, bytes.size() - level.tail.size());
    // The file handle itself must stand there too, not just the recorded position, so that whoever
    // reads the tail next can carry on from the handle.
    EXPECT_EQ(FileGetPos(m_hLevel), static_cast<INT32>(bytes.size() - level.tail.size()));
}

TEST_F(LevelFileTest, TextureRecordsTakeTheSizeTheirOwnVersionGives)
{
    EditorLevel level = EditorLevel::Smallest();
    level.textures = ByteWriter();
    fixtures::WriteTextureList(level.textures, {3, 4, 2});
    // The list is a 2-byte count followed by records of versions 3, 4 and 2, which take 282, 298
    // and 282 bytes. The longer one sits in the middle, so using one size for the whole list would
    // misplace the third record.
    EXPECT_EQ(level.textures.Size(), 2u + 282 + 298 + 282);
    auto pLevel = Read(level.Bytes());
    ASSERT_NE(pLevel, nullptr);
    ASSERT_EQ(pLevel->textures.size(), 3u);
    EXPECT_EQ(pLevel->textures[1].Version(), 4);
    // The expected value is the byte's own index cut to 8 bits, so 297 becomes 41. Finding it at
    // the last index shows that the 298-byte record was read to its end.
    EXPECT_EQ(pLevel->textures[1].image[297], static_cast<UINT8>(297));
    EXPECT_EQ(pLevel->textures[2].image[281], static_cast<UINT8>(281));
    // A short record ends at index 281, so the next byte of its image has to stay zero and not
    // pick up data that follows in the file.
    EXPECT_EQ(pLevel->textures[2].image[282], 0);
}

TEST_F(LevelFileTest, MeshFieldsFollowTheMeshVersionAndFlags)
{
    struct Case
    {
        const char* zName;
        MeshSpec spec;
        // Expected size of the stored vertex frames: frames times vertices times bytes per vertex.
        // A vertex takes 6 bytes when flag 0x02 is set along with 0x01 and 12 with 0x01 alone, so
        // 3 frames of 5 compressed vertices give 90 bytes and 2 uncompressed ones give 120. Zero
        // means the mesh has no frames.
        size_t frameBytes;
    } cases[] = {
        {"Version1", {1, 3, 2}, 0},
        {"Version2HasATransform", {2, 3, 2}, 0},
        {"Version3CompressedFaces", {3, 4, 2, 0x04}, 0},
        {"Version4WithMarkerPairs", {4, 3, 1, 0, 3}, 0},
        {"CompressedFramesWithRate", {4, 5, 2, 0x03, 0, 2, 3}, 3 * 5 * 6},
        {"UncompressedFramesWithRate", {3, 5, 2, 0x01, 0, 2, 2}, 2 * 5 * 12},
        {"FramesWithoutRate", {3, 2, 1, 0x03, 0, 1, 4}, 4 * 2 * 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zName);
        EditorLevel level = EditorLevel::Smallest();
        level.mesh = ByteWriter();
        fixtures::WriteMesh(level.mesh, c.spec);
        auto pLevel = Read(level.Bytes());
        ASSERT_NE(pLevel, nullptr);
        const LevelMesh& mesh = *pLevel->pMeshes;
        EXPECT_EQ(mesh.ubFlags, c.spec.ubFlags);
        EXPECT_EQ(mesh.pairs.size(), c.spec.ubPairCount);
        EXPECT_EQ(mesh.frames.size(), c.frameBytes);
        // A mesh with vertex frames keeps its positions in the frames alone, so its vertex list
        // stays empty even though the vertex count is not zero.
        EXPECT_EQ(mesh.vertices.size(),
                  c.frameBytes ? 0u : static_cast<size_t>(c.spec.iVertexCount));
        ASSERT_EQ(mesh.faces.size(), static_cast<size_t>(c.spec.iFaceCount));
        // The expected index wraps at the vertex count: with 2 faces and 3 vertices the last face
        // has 2 here, and with 1 face and 2 vertices it has 1. Checking the last face shows that
        // the earlier ones were read at the right size, in both the compressed and the plain form.
        EXPECT_EQ(mesh.faces.back().auiVertex[1],
                  static_cast<UINT32>(c.spec.iFaceCount % c.spec.iVertexCount));
        EXPECT_EQ(mesh.faces.back().ubFlags, c.spec.iFaceCount - 1);
        // A version 1 mesh stores no transform, so its position must stay at zero.
        if (c.spec.uiVersion >= 2)
            EXPECT_EQ(mesh.afPosition[2], 3.0f);
        else
            EXPECT_EQ(mesh.afPosition[2], 0.0f);
        // The mesh comes before the trailing value in the file, so a mesh read a few bytes short
        // or long would shift all that follows and spoil this value.
        EXPECT_EQ(pLevel->uiTrailingValue, level.uiTrailingValue);
    }
}

TEST_F(LevelFileTest, AnimatedObjectFieldsAnOlderVersionLacksKeepTheirDefaults)
{
    // Each row gives the values expected after reading an object of that version. The writer is
    // given the same spec apart from the version, so a row differs from the next only by what the
    // newer version stores. Version 2 has no rate and ends up with 15, while version 3 reads the
    // stored 12. Likewise fValue6 stays at 1 up to version 5 and is read as 0.5 from version 6.
    struct Case
    {
        UINT8 ubVersion;
        float fRate;
        float fValue6;
        UINT8 ubValue5;
        size_t boxBytes;
        size_t lights;
    } cases[] = {
        {2, 15.0f, 1.0f, 0, 0, 0}, {3, 12.0f, 1.0f, 0, 0, 0},  {5, 12.0f, 1.0f, 5, 0, 0},
        {6, 12.0f, 0.5f, 5, 0, 0}, {7, 12.0f, 0.5f, 5, 24, 0}, {9, 12.0f, 0.5f, 5, 24, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.ubVersion));
        AnimObjectSpec anim;
        anim.ubVersion = c.ubVersion;
        // The prop stays at version 9 throughout, so differences between the rows come from the
        // animated object alone.
        auto pLevel = Read(WithPropSection(EditorLevel::Smallest(), 9, anim));
        ASSERT_NE(pLevel, nullptr);
        ASSERT_EQ(pLevel->props.size(), 1u);
        const LevelAnimObject& object = pLevel->props[0].animObject;
        EXPECT_EQ(object.fRate, c.fRate);
        EXPECT_EQ(object.fValue6, c.fValue6);
        EXPECT_EQ(object.ubValue5, c.ubValue5);
        EXPECT_EQ(object.boundBoxes.size(), c.boxBytes);
        EXPECT_EQ(object.lights.size(), c.lights);
        ASSERT_EQ(object.morphs.size(), 1u);
        EXPECT_EQ(object.morphs[0].frames.size(), 1u);
    }
}

TEST_F(LevelFileTest, PropOfVersion4HasOnlyItsLeadingBytesAndVersion9HasEveryField)
{
    AnimObjectSpec anim;
    std::vector<UINT8> trigger =
        EntryBytes([](ByteWriter& out) { fixtures::WriteSwitchEntry(out, 4, "LEVER", 1); });
    auto pOld = Read(WithPropSection(EditorLevel::Smallest(), 4, anim, trigger));
    ASSERT_NE(pOld, nullptr);
    const LevelProp& old = pOld->props[0];
    EXPECT_EQ(old.ubValue, 1);
    // Position, name, segments and option flag are missing from a version 4 prop, so they must
    // come out as zero or empty. The trigger that follows is still found, which shows that the
    // reader did not skip bytes for the missing fields.
    EXPECT_EQ(old.afPosition[0], 0.0f);
    EXPECT_EQ(old.zName[0], 0);
    EXPECT_TRUE(old.segments.empty());
    EXPECT_EQ(old.ubOptionFlag, 0);
    ASSERT_NE(old.pTrigger, nullptr);
    ASSERT_NE(old.pTrigger->pSwitch, nullptr);
    EXPECT_EQ(old.pTrigger->pSwitch->TriggerName(), "LEVER");
    // A switch inside a prop joins the level's switch list.
    ASSERT_EQ(pOld->switchList.size(), 1u);
    // The list holds the address of the switch that the prop's trigger owns, not a copy, so a
    // pointer taken from it must not be used once the level is gone.
    EXPECT_EQ(pOld->switchList[0], old.pTrigger->pSwitch.get());

    auto pNew = Read(WithPropSection(EditorLevel::Smallest(), 9, anim));
    ASSERT_NE(pNew, nullptr);
    const LevelProp& prop = pNew->props[0];
    EXPECT_EQ(prop.ubValue5, 2);
    EXPECT_EQ(prop.afPosition[2], 9.0f);
    EXPECT_EQ(prop.fValue6, 0.5f);
    EXPECT_STREQ(prop.zName, "DOOR PROP");
    EXPECT_EQ(prop.segments.size(), 4u);
    // This prop was written without trigger bytes, so the pointer stays null, and code that walks
    // the props has to allow for that.
    EXPECT_EQ(prop.pTrigger, nullptr);
    EXPECT_EQ(prop.ubOptionFlag, 1);
    EXPECT_EQ(prop.abOptions[1], 5);
}

TEST_F(LevelFileTest, MorphWithVertexFramesStoresOnlyItsFirstFrame)
{
    AnimObjectSpec anim;
    anim.ubMorphFrameCount = 3;
    anim.fMorphVertexFrames = true;
    auto pLevel = Read(WithPropSection(EditorLevel::Smallest(), 9, anim));
    ASSERT_NE(pLevel, nullptr);
    const LevelLODMesh& morph = pLevel->props[0].animObject.morphs[0];
    EXPECT_EQ(morph.ubFrameCount, 3);
    // The morph reports 3 frames, yet one frame record is stored, because the mesh in that record
    // carries vertex frames of its own. A loop over the stored frames must therefore use the
    // vector's size and not ubFrameCount.
    ASSERT_EQ(morph.frames.size(), 1u);
    // Two vertex frames of 3 vertices at 6 bytes each, 36 bytes in all.
    EXPECT_EQ(morph.frames[0].mesh.frames.size(), 2u * 3 * 6);
    EXPECT_EQ(pLevel->uiTrailingValue, EditorLevel::Smallest().uiTrailingValue);
}

TEST_F(LevelFileTest, TriggersFeedTheSwitchPlaneAndBoxLists)
{
    EditorLevel level = EditorLevel::Smallest();
    // The entries mix kinds and versions so that the lists do not line up with the trigger
    // indices. Switches are entries 0 and 7, planes come from 2, 4 and 5, and boxes from 3, 5 and
    // 6. Entry 5 feeds two lists and entry 1 feeds none.
    level.triggers = ByteWriter();
    level.triggers.U32(8);
    fixtures::WriteSwitchEntry(level.triggers, 1, "FIRST");
    fixtures::WriteInvisibleEntry(level.triggers, 1);              // no plane
    fixtures::WriteInvisibleEntry(level.triggers, 2);              // plane
    fixtures::WriteInvisibleEntry(level.triggers, 5, 1, 2, 3.75f); // box instead of plane
    fixtures::WriteInvisibleEntry(level.triggers, 5, 1, 1);        // box kind 1: plane
    fixtures::WriteSuperEntry(level.triggers, 2, 2, 2, 7, 2.0f);   // plane and box
    fixtures::WriteSuperEntry(level.triggers, 1, 0, 2, 9);         // box with factor 1
    fixtures::WriteSwitchEntry(level.triggers, 3, "DOOR", 1);
    auto pLevel = Read(level.Bytes());
    ASSERT_NE(pLevel, nullptr);
    ASSERT_EQ(pLevel->triggers.size(), 8u);
    ASSERT_EQ(pLevel->switchList.size(), 2u);
    EXPECT_EQ(pLevel->switchList[0]->TriggerName(), "FIRST");
    EXPECT_EQ(pLevel->switchList[1]->ubDoorKind, 1);
    EXPECT_STREQ(pLevel->switchList[1]->zSwitchName, "DOOR switch");
    ASSERT_EQ(pLevel->triggerPlaneList.size(), 3u);
    // The lists must point into the trigger records themselves, in file order. Comparing addresses
    // rather than contents catches a list that refers to a copy or to the wrong entry.
    EXPECT_EQ(pLevel->triggerPlaneList[0], &pLevel->triggers[2].pInvis->plane);
    EXPECT_EQ(pLevel->triggerPlaneList[1], &pLevel->triggers[4].pInvis->plane);
    EXPECT_EQ(pLevel->triggerPlaneList[2], &pLevel->triggers[5].pSuper->plane);
    ASSERT_EQ(pLevel->triggerBoxList.size(), 3u);
    EXPECT_EQ(pLevel->triggerBoxList[0].pBox, &pLevel->triggers[3].pInvis->box);
    // The entry was written with 3.75 and the list holds 3: the fraction is dropped, where
    // rounding would give 4.
    EXPECT_EQ(pLevel->triggerBoxList[0].uiValue, 3u);
    EXPECT_EQ(pLevel->triggerBoxList[0].fFactor, 1.0f);
    // The box bytes also follow their index, so 434 shows up as 178 after the cut to 8 bits.
    EXPECT_EQ(pLevel->triggers[3].pInvis->box.image[434], static_cast<UINT8>(434));
    EXPECT_EQ(pLevel->triggerBoxList[1].uiValue, 7u);
    EXPECT_EQ(pLevel->triggerBoxList[1].fFactor, 2.0f);
    EXPECT_EQ(pLevel->triggerBoxList[2].uiValue, 9u);
    EXPECT_EQ(pLevel->triggerBoxList[2].fFactor, 1.0f);
}

TEST_F(LevelFileTest, RecordsAreLoggedWithTheirNames)
{
    EditorLevel level = EditorLevel::Smallest();
    level.particles = ByteWriter();
    level.particles.F32(0).F32(0).F32(0).U32(1);
    fixtures::WriteParticleSystem(level.particles, 3, "SMOKE");
    level.namedPositions = ByteWriter();
    level.namedPositions.U32(2);
    fixtures::WriteNamedPosition(level.namedPositions, "START");
    fixtures::WriteNamedPosition(level.namedPositions, "EXIT");
    level.triggers = ByteWriter();
    level.triggers.U32(2);
    fixtures::WriteSwitchEntry(level.triggers, 2, "GATE");
    fixtures::WriteSoundEntry(level.triggers, 4);
    // The capture has to exist before Read runs, since the lines it looks for are logged while the
    // level is being read.
    fixtures::CapturedDebugOutput debug;
    ASSERT_NE(Read(level.Bytes()), nullptr);
    EXPECT_TRUE(
        debug.Contains("Particle System: SMOKE, Position 500.000000, 1000.000000, 1500.000000"));
    EXPECT_TRUE(debug.Contains("Named Position: START (500.000000, 1000.000000, 1500.000000)"));
    EXPECT_TRUE(debug.Contains("Named Position: EXIT"));
    EXPECT_TRUE(debug.Contains("Switch Trigger name: GATE switch"));
    EXPECT_TRUE(debug.Contains("Switch Trigger: GATE, recipients: TARGET"));
    EXPECT_TRUE(debug.Contains("Sound Trigger: ABCDEF"));
}

TEST_F(LevelFileTest, NamesThatFillTheirFieldAreReadWithoutTheirEnd)
{
    EditorLevel level = EditorLevel::Smallest();
    level.triggers = ByteWriter();
    level.triggers.U32(1);
    // 128 characters fill the name field completely and leave no room for a closing zero. The name
    // must then be bounded by the field's width, both when it is returned and when it is logged,
    // or the bytes of the next field would run into it.
    std::string longName(128, 'N');
    fixtures::WriteSwitchEntry(level.triggers, 1, longName);
    fixtures::CapturedDebugOutput debug;
    auto pLevel = Read(level.Bytes());
    ASSERT_NE(pLevel, nullptr);
    EXPECT_EQ(pLevel->switchList[0]->TriggerName(), longName);
    EXPECT_TRUE(debug.Contains("Switch Trigger: " + longName + ", recipients: TARGET"));
}

// ---- refusals ------------------------------------------------------------------

struct RefusalCase
{
    const char* zName;
    std::vector<UINT8> bytes;
    std::string message; // empty: no error line at all
};

// Gives the smallest level with its mesh replaced by one made from the spec, so that a refusal can
// only come from that mesh.
EditorLevel WithMesh(const MeshSpec& spec)
{
    EditorLevel level = EditorLevel::Smallest();
    level.mesh = ByteWriter();
    fixtures::WriteMesh(level.mesh, spec);
    return level;
}

std::vector<RefusalCase> RefusalCases()
{
    std::vector<RefusalCase> cases;
    // Turns a level into its bytes and files it with the expected message. Cases that need cut or
    // specially built bytes are pushed directly instead.
    auto add = [&](const char* zName, const EditorLevel& level, std::string message) {
        cases.push_back({zName, level.Bytes(), std::move(message)});
    };
    add("NoVertices", WithMesh({1, 0, 1}), "Invalid number of vertices in mesh (0 vertices).");
    add("TooManyVertices", WithMesh({1, 100001, 1, 0, 0, 0, 0, true}),
        "Invalid number of vertices in mesh (100001 vertices).");
    add("NoFaces", WithMesh({1, 3, 0}), "Invalid number of faces in mesh (0 faces).");
    add("TooManyFaces", WithMesh({1, 3, 200001, 0, 0, 0, 0, true}),
        "Invalid number of faces in mesh (200001 faces).");
    add("MeshVersion5", WithMesh({5, 3, 1}), "Invalid mesh version (5).");
    add("TooManyMarkerPairs", WithMesh({4, 3, 1, 0, 128}),
        "Invalid number of marker pairs in mesh (128 pairs).");
    // The frame count is a signed number. A negative one has to be caught before it is used as a
    // size, where it would turn into a huge value.
    add("NegativeFrameCount", WithMesh({3, 3, 1, 0x01, 0, 1, -1}),
        "Invalid number of frames in mesh (-1 frames).");

    EditorLevel noTextures = EditorLevel::Smallest();
    noTextures.textures = ByteWriter();
    // A level without textures is refused silently, so its empty message makes the test check that
    // no error line was logged.
    noTextures.textures.U16(0);
    add("NoTextures", noTextures, "");

    AnimObjectSpec tooManyMaterials;
    tooManyMaterials.fTransforms = true;
    tooManyMaterials.sLODTextures = 501;
    cases.push_back({"TransformFrameWith501Materials",
                     WithPropSection(EditorLevel::Smallest(), 9, tooManyMaterials),
                     "Invalid number of materials in mesh (501 materials)."});
    AnimObjectSpec negativeMaterials = tooManyMaterials;
    // Copied from the case above, so transforms stay switched on and only the material count
    // differs: one value above the accepted range, one below it.
    negativeMaterials.sLODTextures = -1;
    cases.push_back({"TransformFrameWithNegativeMaterials",
                     WithPropSection(EditorLevel::Smallest(), 9, negativeMaterials),
                     "Invalid number of materials in mesh (-1 materials)."});
    AnimObjectSpec newAnim;
    newAnim.ubVersion = 10;
    cases.push_back({"AnimatedObjectVersion10",
                     WithPropSection(EditorLevel::Smallest(), 9, newAnim),
                     "Unsupported animated object version (10)."});
    cases.push_back({"PropVersion3", WithPropSection(EditorLevel::Smallest(), 3, AnimObjectSpec{}),
                     "Unsupported prop version (3)."});

    EditorLevel monsters = EditorLevel::Smallest();
    monsters.monsters = ByteWriter();
    // Just the count is written, with no monster records behind it. The message about the count
    // therefore shows that it is checked before the records are read.
    monsters.monsters.U32(100000);
    add("MonsterCount100000", monsters, "Invalid number of monsters in level (100000).");
    EditorLevel items = EditorLevel::Smallest();
    items.items = ByteWriter();
    // This count is reported as unsigned, hence 4294967295 in the message, while the 16-bit light
    // count below is signed and its 0xFFFF is reported as -1.
    items.items.U32(0xFFFFFFFF);
    add("ItemCountHuge", items, "Invalid number of items in level (4294967295).");
    EditorLevel missiles = EditorLevel::Smallest();
    missiles.missiles = ByteWriter();
    missiles.missiles.U32(100000);
    add("MissileCount100000", missiles, "Invalid number of missiles in level (100000).");
    EditorLevel lights = EditorLevel::Smallest();
    lights.lights = ByteWriter();
    lights.lights.U16(0xFFFF);
    add("NegativeLightCount", lights, "Invalid number of lights in level (-1).");
    EditorLevel badLight = EditorLevel::Smallest();
    badLight.lights = ByteWriter();
    badLight.lights.U16(1).U16(2).Zeros(10);
    std::vector<UINT8> cut = badLight.Bytes();
    // The file is cut right after the light section, which relies on mesh, textures and lights
    // being the first three sections. Without the cut, the sections after it would supply the
    // bytes the light lacks, and the read would not run out there.
    cut.resize(badLight.mesh.Size() + badLight.textures.Size() + badLight.lights.Size());
    cases.push_back({"LightCutShort", cut, "Couldn't read light."});

    EditorLevel lightPath = EditorLevel::Smallest();
    lightPath.lights = ByteWriter();
    lightPath.lights.U16(1);
    fixtures::WriteLight(lightPath.lights, 2, "TORCH", true, true);
    // The path record's version byte sits right after the 60-byte animation.
    lightPath.lights.Data()[2 + 40 + 20 + 60] = 7;
    add("LightPathVersion7", lightPath, "Invalid path record version (7).");

    EditorLevel particle = EditorLevel::Smallest();
    particle.particles = ByteWriter();
    particle.particles.F32(0).F32(0).F32(0).U32(1);
    fixtures::WriteParticleSystem(particle.particles, 5, "P");
    add("ParticleVersion5", particle, "Unsupported particle system version (5).");
    EditorLevel named = EditorLevel::Smallest();
    named.namedPositions = ByteWriter();
    named.namedPositions.U32(1);
    fixtures::WriteNamedPosition(named.namedPositions, "X", 2);
    add("NamedPositionVersion2", named, "Invalid named position version (2).");
    EditorLevel monsterPath = EditorLevel::Smallest();
    monsterPath.monsters = ByteWriter();
    // After the count and the 20-byte name, the first byte is the path's version, the 3 that the
    // message reports.
    monsterPath.monsters.U32(1).FixedString("17", 20).U8(3).U8(0).U32(0).U32(0).U32(0);
    add("MonsterPathVersion3", monsterPath, "Invalid path record version (3).");
    return cases;
}

TEST_F(LevelFileTest, InvalidLevelsAreRefusedWithTheirMessage)
{
    for (const RefusalCase& c : RefusalCases())
    {
        SCOPED_TRACE(c.zName);
        // Each case gets a capture of its own, so an error line from an earlier case cannot
        // satisfy this one's check.
        fixtures::CapturedDebugOutput debug;
        EXPECT_EQ(Read(c.bytes), nullptr);
        if (c.message.empty())
            EXPECT_FALSE(debug.Contains("ERROR"));
        else
            EXPECT_TRUE(debug.Contains("ERROR: " + c.message)) << c.message;
    }
}

TEST_F(LevelFileTest, RichLevelReadsToItsTrailingValue)
{
    EditorLevel level = RichLevel();
    auto pLevel = Read(level.Bytes());
    ASSERT_NE(pLevel, nullptr);
    EXPECT_EQ(pLevel->lights.size(), 3u);
    EXPECT_TRUE(pLevel->lights[2].fAnimation);
    EXPECT_EQ(pLevel->lights[2].head[2], 1); // an animated light is dynamic
    ASSERT_NE(pLevel->lights[2].pPath, nullptr);
    EXPECT_EQ(pLevel->lights[2].pPath->uiPointCount, 2u);
    EXPECT_EQ(pLevel->monsters.size(), 2u);
    // Path points are kept as raw bytes, 28 for each point, so the first monster has 2 points in
    // 56 bytes and the second has 1 in 28.
    EXPECT_EQ(pLevel->monsters[0].points.size(), 2u * 28);
    EXPECT_EQ(pLevel->monsters[1].points.size(), 28u);
    EXPECT_EQ(pLevel->uiMissileCount, 5u);
    EXPECT_EQ(pLevel->props.size(), 3u);
    EXPECT_EQ(pLevel->props[0].animObject.transforms.size(), 1u);
    EXPECT_EQ(pLevel->cameras[0].fRate, 30.0f);
    EXPECT_EQ(pLevel->cameras[1].fRate, 15.0f);
    EXPECT_EQ(pLevel->fog.ubCameraKind, 2);
    EXPECT_EQ(pLevel->triggers.size(), 6u);
    EXPECT_EQ(pLevel->clipPlanes.size(), 2u);
    EXPECT_EQ(pLevel->particleSystems.size(), 4u);
    EXPECT_EQ(pLevel->particleSystems[3].image.size(), 550u);
    EXPECT_EQ(pLevel->uiTrailingValue, level.uiTrailingValue);
}

TEST_F(LevelFileTest, LevelCutShortAnywhereIsRefused)
{
    std::vector<UINT8> bytes = RichLevel().Bytes();
    // Steps of 37 bytes keep the test quick, and the last 50 or so lengths are tried one by one.
    // For a file of 1000 bytes the lengths run 0, 37 and so on to 962, then 963, 964 up to 999.
    // The full length is left out because that level is valid.
    for (size_t length = 0; length < bytes.size(); length += (length + 50 < bytes.size() ? 37 : 1))
    {
        SCOPED_TRACE(length);
        EXPECT_EQ(Read(std::vector<UINT8>(bytes.begin(), bytes.begin() + length)), nullptr);
    }
}

TEST_F(LevelFileTest, HugeCountsMakeNoHugeAllocation)
{
    // These counts pass as numbers but have almost no data behind them. The first mesh asks for
    // 32767 frames of 100000 vertices at 12 bytes, over 39 GB, so memory must not be set aside on
    // the word of the count alone.
    struct Case
    {
        const char* zName;
        EditorLevel level;
    } cases[] = {
        {"VertexFrames", WithMesh({3, 100000, 1, 0x01, 0, 2, 32767, true})},
        {"Faces", WithMesh({1, 100000, 200000, 0, 0, 0, 0, true})},
    };
    EditorLevel triggers = EditorLevel::Smallest();
    triggers.triggers = ByteWriter();
    // Claims 4294967295 triggers but supplies two bytes. The clip plane and camera path levels
    // below do the same with their own counts.
    triggers.triggers.U32(0xFFFFFFFF).U8(0).U8(0);
    EditorLevel planes = EditorLevel::Smallest();
    planes.clipPlanes = ByteWriter();
    planes.clipPlanes.U32(0).U32(0xFFFFFFFF).U8(1);
    EditorLevel path = EditorLevel::Smallest();
    path.cameras = ByteWriter();
    path.cameras.U32(1).U32(0).U32(0).U8(0).Zeros(20).U8(0).U8(2).U32(0).U32(0).U32(0xFFFFFFFF);
    for (const EditorLevel* pLevel : {&cases[0].level, &cases[1].level, &triggers, &planes, &path})
    {
        EXPECT_EQ(Read(pLevel->Bytes()), nullptr);
    }
}

// ---- capacity limits --------------------------------------------------------

struct CapacityCase
{
    const char* zName;
    // The largest count that is still accepted; one more must be refused with zMessage.
    UINT32 uiLimit;
    // Appends one trigger that adds exactly one entry to the list under test. If a writer fed a
    // second list as well, that list's limit could be reached first and a different message would
    // appear.
    void (*write)(ByteWriter&);
    const char* zMessage;
};

const CapacityCase CAPACITY_CASES[] = {
    {"Switches", 1000, [](ByteWriter& out) { fixtures::WriteSwitchEntry(out, 1, "S"); },
     "Too many switch triggers in level (at most 1000)."},
    {"TriggerPlanes", 1000, [](ByteWriter& out) { fixtures::WriteInvisibleEntry(out, 2); },
     "Too many trigger planes in level (at most 1000)."},
    {"TriggerBoxes", 100, [](ByteWriter& out) { fixtures::WriteInvisibleEntry(out, 5, 1, 2); },
     "Too many trigger boxes in level (at most 100)."},
};

TEST_F(LevelFileTest, LevelsOverTheTriggerListCapacitiesAreRefused)
{
    for (const CapacityCase& c : CAPACITY_CASES)
    {
        SCOPED_TRACE(c.zName);
        // Tries both sides of the limit: 1000 switches must be read and 1001 refused.
        for (UINT32 uiCount : {c.uiLimit, c.uiLimit + 1})
        {
            EditorLevel level = EditorLevel::Smallest();
            level.triggers = ByteWriter();
            level.triggers.U32(uiCount);
            for (UINT32 i = 0; i < uiCount; ++i)
                c.write(level.triggers);
            fixtures::CapturedDebugOutput debug;
            auto pLevel = Read(level.Bytes());
            // Comparing two truth values covers both counts in one line: at the limit a level and
            // no error line are expected, one above it no level and the error line.
            EXPECT_EQ(pLevel != nullptr, uiCount == c.uiLimit);
            EXPECT_EQ(debug.Contains(std::string("ERROR: ") + c.zMessage), uiCount > c.uiLimit);
        }
    }
}
} // namespace

namespace
{
// Both kinds of bad number are tried because they slip past different checks: NaN makes every
// ordered comparison false, so a plain range test can miss it, while infinity does compare as
// larger or smaller.
constexpr float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_VALUE = std::numeric_limits<float>::infinity();

// Byte offsets of fields in the sections EditorLevel::Smallest and the
// record writers make.
constexpr size_t FIRST_FACE_UV = 12 + 3 * 12 + 12;
// The light count takes 2 bytes and the record's first 8 bytes come before its floats, giving 10.
// The range is 7 floats further on, at 38. If a record writer changes its layout these offsets
// must follow, or the bad number lands in another field and the message no longer matches.
constexpr size_t FIRST_LIGHT_FLOATS = 2 + 8;
constexpr size_t LIGHT_RANGE = FIRST_LIGHT_FLOATS + 7 * 4;
constexpr size_t FIRST_PARTICLE_POSITION = 16 + 65;
constexpr size_t FIRST_NAMED_POSITION = 4 + 129;

// Overwrites four bytes already in the section and does not make it longer. The offset is not
// checked here, so the caller must keep offset + 4 within the section.
void PutFloatAt(ByteWriter& section, size_t offset, float value)
{
    PutLEFloat(section.Data().data() + offset, value);
}

struct NonFiniteCase
{
    const char* zName;
    EditorLevel level;
    std::string message;
};

std::vector<NonFiniteCase> NonFiniteCases()
{
    std::vector<NonFiniteCase> cases;
    auto add = [&](const char* zName, EditorLevel level, const char* zField)
    {
        // The message names the exact field, so a case passes only if the reader found the bad
        // number where it was put and not in some neighbouring field.
        cases.push_back({zName, std::move(level),
                         std::string("Level file: the ") + zField + " is not a finite number."});
    };
    EditorLevel uv = EditorLevel::Smallest();
    PutFloatAt(uv.mesh, FIRST_FACE_UV, -INF_VALUE);
    add("TextureCoordinate", uv, "level mesh face 0 texture coordinate");

    EditorLevel light = EditorLevel::Smallest();
    light.lights = ByteWriter();
    light.lights.U16(1);
    fixtures::WriteLight(light.lights, 2, "TORCH", false, false);
    // Two copies of the same good light, each given a single bad field, so that neither refusal
    // can hide the other.
    EditorLevel lightPosition = light, lightRange = light;
    PutFloatAt(lightPosition.lights, FIRST_LIGHT_FLOATS, NAN_VALUE);
    add("LightPosition", lightPosition, "light 0 position x");
    PutFloatAt(lightRange.lights, LIGHT_RANGE, INF_VALUE);
    add("LightRange", lightRange, "light 0 range");

    EditorLevel particle = EditorLevel::Smallest();
    particle.particles = ByteWriter();
    particle.particles.F32(0).F32(0).F32(0).U32(1);
    fixtures::WriteParticleSystem(particle.particles, 4, "P");
    // Eight bytes past the start of the position skips x and y and reaches z, at offset 81 + 8 =
    // 89.
    PutFloatAt(particle.particles, FIRST_PARTICLE_POSITION + 8, NAN_VALUE);
    add("ParticlePosition", particle, "particle system 0 position z");

    EditorLevel named = EditorLevel::Smallest();
    named.namedPositions = ByteWriter();
    named.namedPositions.U32(1);
    fixtures::WriteNamedPosition(named.namedPositions, "X", 1);
    PutFloatAt(named.namedPositions, FIRST_NAMED_POSITION, INF_VALUE);
    add("NamedPosition", named, "named position 0 x");

    EditorLevel box = EditorLevel::Smallest();
    box.triggers = ByteWriter();
    box.triggers.U32(1);
    std::vector<std::array<float, 3>> corners = fixtures::BoxCorners({0, 0, 0}, {1, 1, 1});
    // Spoils one coordinate of one corner in the middle of the list, so a check of the first
    // corner alone would not find it. The expected message names the box but not which corner.
    corners[5][1] = NAN_VALUE;
    compilertest::WriteBoxTrigger(box.triggers, 3.0f, corners, 6);
    add("TriggerBoxCorner", box, "trigger box 0 corner");
    return cases;
}
} // namespace

TEST_F(LevelFileTest, GeometryNumbersThatAreNotFiniteAreRefusedByName)
{
    for (const NonFiniteCase& c : NonFiniteCases())
    {
        SCOPED_TRACE(c.zName);
        fixtures::CapturedDebugOutput debug;
        EXPECT_EQ(Read(c.level.Bytes()), nullptr);
        EXPECT_TRUE(debug.Contains("ERROR: " + c.message)) << c.message;
    }
    // The same trigger box with its numbers intact is read.
    EditorLevel box = EditorLevel::Smallest();
    box.triggers = ByteWriter();
    box.triggers.U32(1);
    compilertest::WriteBoxTrigger(box.triggers, 3.0f, fixtures::BoxCorners({0, 0, 0}, {1, 1, 1}),
                                  6);
    EXPECT_NE(Read(box.Bytes()), nullptr);
}
