#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/files/assetmanager.h"
#include "engine/files/file.h"
#include "engine/graphics/model.h"
#include "tests/support/testenv.h"

namespace {

// A ".mesh" file: the tag, the counts, then the 16-bit values as given.
std::string MeshFile(uint16_t vertices, uint16_t triangles, const std::vector<int16_t>& values, const char* tag = "TRIS")
{
    std::string bytes(tag, 4);
    for (uint16_t v : {vertices, triangles})
        bytes += std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    for (int16_t v : values)
        bytes += std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    return bytes;
}

class ModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ostrand::test::UseHeadlessEnvironment(tmp.Path());
        SetFileFolders((tmp.Path() / "user/").c_str(), "", "");
        TAssetManager::SetCurrent(&manager);
    }
    void TearDown() override { TAssetManager::SetCurrent(nullptr); }

    void Write(const std::string& name, const std::string& bytes)
    {
        ostrand::test::WriteFileText(tmp.Path() / "user" / name, bytes);
    }

    ostrand::test::TempDir tmp;
    TAssetManager manager;
};

TEST_F(ModelTest, ValuesAreThousandths)
{
    // One triangle over three vertices; the second vertex stops after its position.
    Write("tri.mesh", MeshFile(2, 1, {-1500, 32767, 0, 1000, 0, -1000, 500, 250, 1, 2, 3}));
    std::shared_ptr<TModel> model = TModel::Get("user:tri.mesh");
    ASSERT_TRUE(model && model->GetMesh());
    const TMesh& mesh = *model->GetMesh();
    ASSERT_EQ(2, mesh.GetVertexCount());
    EXPECT_FLOAT_EQ(-1.5f, mesh.vertices[0].position.x);
    EXPECT_FLOAT_EQ(32.767f, mesh.vertices[0].position.y);
    EXPECT_FLOAT_EQ(-1.0f, mesh.vertices[0].normal.z);
    EXPECT_FLOAT_EQ(0.25f, mesh.vertices[0].uv.y);
    EXPECT_FLOAT_EQ(0.003f, mesh.vertices[1].position.z);
    // A short file leaves what it does not hold at 0.
    EXPECT_FLOAT_EQ(0.0f, mesh.vertices[1].uv.x);
    EXPECT_EQ((std::vector<uint16_t>{0, 0, 0}), mesh.indices);
    EXPECT_EQ(model, TModel::Get("user:tri.mesh"));
}

TEST_F(ModelTest, WhatLoads)
{
    Write("empty.mesh", MeshFile(1, 0, {1, 2, 3, 4, 5, 6, 7, 8}));
    Write("upper.MESH", MeshFile(1, 0, {}));
    Write("other.mesh", MeshFile(1, 0, {}, "TRIX"));
    struct Case { const char* name; bool loads; };
    const Case cases[] = {{"user:empty.mesh", true}, {"user:upper.MESH", false},  // the extension test is exact
                          {"user:other.mesh", false}, {"user:missing.mesh", false}};
    for (const Case& c : cases) {
        TModel model;
        EXPECT_EQ(c.loads, model.Init(c.name)) << c.name;
        EXPECT_EQ(c.loads, model.GetMesh() != nullptr) << c.name;
    }
    TModel empty;
    ASSERT_TRUE(empty.Init("user:empty.mesh"));
    EXPECT_EQ(0, empty.GetMesh()->GetIndexCount());
    EXPECT_FLOAT_EQ(0.008f, empty.GetMesh()->vertices[0].uv.y);
    EXPECT_FALSE(TModel::Get("user:missing.mesh"));
}

}  // namespace
