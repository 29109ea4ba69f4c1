/*
 * Implements kind tests along a chain of class records and a process-wide table that finds a
 * record by its name. Records are compared by address, so each class needs exactly one. The table
 * is filled by Register and read by FromName under the same mutex.
 */
#include "framework/CObject.h"
#include "framework/CArchive.h"

#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

constinit const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), NO_SCHEMA, nullptr,
                                                       nullptr};

namespace {
struct class_registry {
    std::mutex lock;
    // std::less<> lets FromName search with a string_view without building a std::string.
    std::map<std::string, const CRuntimeClass*, std::less<>> by_name;
};

class_registry& registry() {
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static class_registry r;
    return r;
}
} // namespace

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const noexcept {
    if (!base) return false;
    // Starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return true;
    return false;
}

void CRuntimeClass::Register(const CRuntimeClass* cls) {
    if (!cls || !cls->m_lpszClassName || !cls->m_pfnCreateObject)
        throw std::logic_error("only classes with a factory can be registered for archives");
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    // emplace leaves an existing entry alone, so a name clash throws without replacing the first
    // class.
    auto [it, inserted] = r.by_name.emplace(cls->m_lpszClassName, cls);
    if (!inserted && it->second != cls)
        throw std::logic_error(std::string("two run-time classes named ") + cls->m_lpszClassName);
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name) {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.by_name.find(name);
    return it == r.by_name.end() ? nullptr : it->second;
}

CObject::~CObject() {
    if (load_tracker_) load_tracker_->ObjectDestroyed(load_index_);
}

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const noexcept {
    return GetRuntimeClass()->IsDerivedFrom(cls);
}
