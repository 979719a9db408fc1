#include "game/app/bezierfunctionset.h"

#include "engine/files/xmlnode.h"
#include "game/app/resourcemanager.h"

TBezierFunctionSet::TBezierFunctionSet(const TString& fileName) : mName(fileName)
{
    Load();
}

void TBezierFunctionSet::Load()
{
    TResourceManager* resources = TResourceManager::Get();
    TXmlNode* document = resources ? resources->GetXml(mName) : nullptr;
    TXmlNode* curves = document ? FindRoot(document, "Curves") : nullptr;
    mCurveCount = curves ? curves->GetAttribute("count").ToInt() : 0;
}

TBezierFunctionUnion::TBezierFunctionUnion(const TString& setName)
{
    TResourceManager* resources = TResourceManager::Get();
    mSet = resources ? resources->GetCurveSet(setName) : nullptr;
}

TBezierFunctionUnion* TBezierFunctionUnion::Create(const TString& setName)
{
    return new TBezierFunctionUnion(setName);
}
