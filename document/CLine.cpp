#include "document/CLine.h"

#include "document/CPlug2.h"
#include "document/document_file_version.h"
#include "framework/CArchive.h"

QV_IMPLEMENT_SERIAL(CGraphicObject, CObject, 1)
QV_IMPLEMENT_SERIAL(CLine, CGraphicObject, 1)

namespace {
constexpr int first_version_with_leading_int = 8;
}

void CGraphicObject::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        throw CArchiveException(CArchiveException::genericException, "old wires are only read");
    if (document_file_version() >= first_version_with_leading_int) ar >> leading_;
    // The old link to the parent container: the reading container is the
    // parent. While no container class is registered any class is taken.
    ar.ReadReference(CRuntimeClass::FromName("CContainer"));
    ar >> rect_.left >> rect_.top >> rect_.right >> rect_.bottom;
}

void CLine::Serialize(CArchive& ar) {
    CGraphicObject::Serialize(ar);
    ar.ReadReference(first_);
    ar.ReadReference(second_);
}
