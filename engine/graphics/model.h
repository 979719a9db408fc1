#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/math.h"
#include "engine/base/string.h"
#include "engine/files/asset.h"

// One vertex of a mesh: position, normal and texture coordinates.
struct TMeshVertex
{
    TVec3 position;
    TVec3 normal;
    TVec2 uv;
};

// A triangle list as a ".mesh" file holds it.
struct TMesh
{
    std::vector<TMeshVertex> vertices;
    std::vector<uint16_t> indices;  // three per triangle
    TString fileName;

    int GetVertexCount() const { return static_cast<int>(vertices.size()); }
    int GetIndexCount() const { return static_cast<int>(indices.size()); }
};

// Reads a ".mesh" file held in memory: "TRIS", the 16-bit vertex and triangle counts, eight 16-bit
// values a vertex (thousandths), three 16-bit indices a triangle, all little-endian. Values past
// the end of a short file read as 0. False when the tag is missing.
bool ReadMesh(const uint8_t* bytes, size_t size, TMesh& mesh);

// The engine's mesh asset: the data of a ".mesh" file, kept in system memory and cached by name.
// Nothing here draws it.
class TModel : public TAsset
{
public:
    const char* GetClassName() const override { return "TModel"; }
    bool IsKindOf(TAssetClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
    static TAssetClassId ClassId();

    // The mesh lives in system memory: nothing to give up, and a restore reads the file again.
    void ReleaseData() override {}
    void RestoreData() override;

    static std::shared_ptr<TModel> Get(const TString& name);
    bool Init(const TString& path);

    const TMesh* GetMesh() const { return mMesh.get(); }

private:
    std::unique_ptr<TMesh> mMesh;
};
