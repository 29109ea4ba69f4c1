#pragma once
// Small serialisable classes for the archive's tests and its fuzz target.
// Their writers are in tools/patchwriter/test_class_writers.cpp.
//   CTestItem      schema 1: int32 value, text name
//   CTestGroup     schema 1 (a CTestItem): the item's fields, an owned list of
//                  CTestItem children, a link (a reference, not owned, to a
//                  CTestItem or null), a text array of labels
//   CTestVersioned schema 3, versionable: a 16-bit word
// test_objects_alive counts the live objects of these classes, so a test can
// see that a failed load freed everything it made.

#include "framework/CArchive.h"
#include "framework/CObList.h"
#include "framework/CStringArray.h"

extern int test_objects_alive;

// Registers the three classes (idempotent).
void register_archive_test_classes();

class CTestItem : public CObject {
    QV_DECLARE_SERIAL(CTestItem)
public:
    CTestItem() { ++test_objects_alive; }
    ~CTestItem() override { --test_objects_alive; }
    void Serialize(CArchive& ar) override;

    int32_t value = 0;
    CString name;
};

class CTestGroup : public CTestItem {
    QV_DECLARE_SERIAL(CTestGroup)
public:
    ~CTestGroup() override;
    void Serialize(CArchive& ar) override;

    CObList children; // owned
    CTestItem* link = nullptr;
    CStringArray labels;
};

class CTestVersioned : public CObject {
    QV_DECLARE_SERIAL(CTestVersioned)
public:
    CTestVersioned() { ++test_objects_alive; }
    ~CTestVersioned() override { --test_objects_alive; }
    void Serialize(CArchive& ar) override;

    uint16_t word = 0;
};
