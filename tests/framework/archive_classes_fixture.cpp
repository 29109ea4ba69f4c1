/*
 * Gives the serialisable test classes their loading code: each Serialize refuses a storing
 * archive, CTestGroup's through its base call, and then reads its fields in stream order.
 */
#include "tests/framework/archive_classes_fixture.h"

int test_objects_alive = 0;

QV_IMPLEMENT_SERIAL(CTestItem, CObject, 1)
QV_IMPLEMENT_SERIAL(CTestGroup, CTestItem, 1)
QV_IMPLEMENT_SERIAL(CTestVersioned, CObject, 3 | VERSIONABLE_SCHEMA)

void register_archive_test_classes() {
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CTestItem));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CTestGroup));
    CRuntimeClass::Register(QV_RUNTIME_CLASS(CTestVersioned));
}

void CTestItem::Serialize(CArchive& ar) {
    if (ar.IsStoring()) throw CArchiveException(CArchiveException::writeOnly);
    ar >> value >> name;
}

CTestGroup::~CTestGroup() {
    // Leaves link alone: it may point at one of these children or at an object owned elsewhere,
    // which would then be freed twice.
    for (CObject* c : children) delete c;
}

void CTestGroup::Serialize(CArchive& ar) {
    CTestItem::Serialize(ar);
    children.LoadOwned(ar, QV_RUNTIME_CLASS(CTestItem));
    ar.ReadReference(link);
    labels.Serialize(ar);
}

void CTestVersioned::Serialize(CArchive& ar) {
    if (ar.IsStoring()) throw CArchiveException(CArchiveException::writeOnly);
    ar >> word;
}
