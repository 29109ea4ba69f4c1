#pragma once
// The serialisable object base and its run-time classes. A run-time class is
// a constant record (name, object size, schema, factory, base class); the
// archive finds classes by the name stored in a file, so every class a file
// may name is registered once at start-up with CRuntimeClass::Register.
// Registration is an explicit call on purpose: static registrars in a static
// library are dropped by the linker when nothing else refers to their file.

#include <cstdint>
#include <string_view>

class CArchive;
class CObject;

// Set in a registered schema: the class accepts any stored schema.
constexpr unsigned VERSIONABLE_SCHEMA = 0x80000000u;
// Schema of classes that only take part in kind tests (no factory).
constexpr unsigned NO_SCHEMA = 0xFFFFu;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    unsigned m_wSchema; // low 16 bits are stored; VERSIONABLE_SCHEMA may be set
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const noexcept;
    uint16_t StoredSchema() const noexcept { return static_cast<uint16_t>(m_wSchema & 0xFFFFu); }
    bool IsVersionable() const noexcept { return (m_wSchema & VERSIONABLE_SCHEMA) != 0; }

    // Makes the class known to archives by its name. Registering the same
    // record again does nothing; another record under a taken name, or a
    // class without a factory, throws std::logic_error. UI thread, start-up.
    static void Register(const CRuntimeClass* cls);
    // The registered class of that name, or nullptr. Names compare byte-wise.
    static const CRuntimeClass* FromName(std::string_view name);
};

class CObject {
public:
    CObject() noexcept = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    virtual ~CObject();

    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Reads (or writes) the object's own fields; the base has none.
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* cls) const noexcept;

    static constinit const CRuntimeClass classCObject;
    static const CRuntimeClass* ThisClass() noexcept { return &classCObject; }

private:
    friend class CArchive;
    // While a loading archive still tracks this object (it made it), the
    // destructor tells it, so a later reference to a dead object is refused.
    CArchive* load_tracker_ = nullptr;
    uint32_t load_index_ = 0;
};

#define QV_RUNTIME_CLASS(cls) (cls::ThisClass())

// In the class body: a run-time class for kind tests only.
#define QV_DECLARE_DYNAMIC(cls)                                                                              \
public:                                                                                                      \
    static constinit const CRuntimeClass class##cls;                                                         \
    static const CRuntimeClass* ThisClass() noexcept {                                                       \
        return &class##cls;                                                                                  \
    }                                                                                                        \
    const CRuntimeClass* GetRuntimeClass() const override {                                                  \
        return &class##cls;                                                                                  \
    }

// In the class body: a run-time class with a factory (default constructor).
#define QV_DECLARE_SERIAL(cls)                                                                               \
    QV_DECLARE_DYNAMIC(cls)                                                                                  \
    static CObject* CreateObject() {                                                                         \
        return new cls;                                                                                      \
    }

// In one .cpp file (global namespace names are the stored class names).
#define QV_IMPLEMENT_DYNAMIC(cls, base)                                                                      \
    constinit const CRuntimeClass cls::class##cls = {#cls, sizeof(cls), NO_SCHEMA, nullptr,                  \
                                                     &base::class##base};

#define QV_IMPLEMENT_SERIAL(cls, base, schema)                                                               \
    constinit const CRuntimeClass cls::class##cls = {#cls, sizeof(cls), (schema), &cls::CreateObject,        \
                                                     &base::class##base};
