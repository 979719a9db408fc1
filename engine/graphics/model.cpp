#include "engine/graphics/model.h"

#include <cstring>

#include "engine/files/assetmanager.h"
#include "engine/files/assetmap.h"
#include "engine/graphics/filebytes.h"
#include "engine/system/log.h"

namespace {

// Little-endian 16-bit values; each read past the end gives 0.
class MeshReader
{
public:
    MeshReader(const uint8_t* bytes, size_t size) : mBytes(bytes), mSize(size) {}

    uint16_t Next()
    {
        uint16_t value = 0;
        if (mAt + 2 <= mSize)
            value = static_cast<uint16_t>(mBytes[mAt] | mBytes[mAt + 1] << 8);
        mAt += 2;
        return value;
    }
    float Value() { return static_cast<float>(static_cast<int16_t>(Next()) / 1000.0); }
    TVec3 Vec3()
    {
        const float x = Value(), y = Value();
        return TVec3(x, y, Value());
    }

private:
    const uint8_t* mBytes;
    size_t mSize;
    size_t mAt = 4;  // after the tag
};

}  // namespace

bool ReadMesh(const uint8_t* bytes, size_t size, TMesh& mesh)
{
    if (size < 4 || std::memcmp(bytes, "TRIS", 4) != 0)
        return false;
    MeshReader in(bytes, size);
    mesh.vertices.resize(in.Next());
    mesh.indices.resize(static_cast<size_t>(in.Next()) * 3);
    for (TMeshVertex& vertex : mesh.vertices) {
        vertex.position = in.Vec3();
        vertex.normal = in.Vec3();
        const float u = in.Value();
        vertex.uv = TVec2(u, in.Value());
    }
    for (uint16_t& index : mesh.indices)
        index = in.Next();
    return true;
}

TAssetClassId TModel::ClassId()
{
    static const char token = 0;
    return &token;
}

std::shared_ptr<TModel> TModel::Get(const TString& name)
{
    TAssetManager* manager = TAssetManager::Current();
    if (manager)
        if (auto cached = AssetAs<TModel>(manager->Get(name).get()))
            return cached;
    auto model = std::make_shared<TModel>();
    if (!model->Init(name))
        return nullptr;
    if (manager)
        manager->Register(name, model);
    return model;
}

bool TModel::Init(const TString& path)
{
    mMesh.reset();
    if (path.Find(".mesh") < 0)
        return false;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) {
        Log("TModel::Init: Failed to load %s", path.CStr());
        return false;
    }
    auto mesh = std::make_unique<TMesh>();
    if (!ReadMesh(bytes.data(), bytes.size(), *mesh))
        return false;
    mesh->fileName = path;
    mMesh = std::move(mesh);
    return true;
}

void TModel::RestoreData()
{
    if (mMesh)
        Init(TString(mMesh->fileName));
}
