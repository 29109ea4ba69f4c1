#pragma once
// A container pass-through plug: one of a pair that carries a signal through
// a container wall, one on the container and its twin on the container's
// I/O module. It is made unpaired (direction DR_CONTAINER_IO) and pairs on
// its first wire, taking the direction and type of the plug at the far end;
// it keeps them when the wire goes. Its flags and lists are those of the
// module plug behind the chain of pass-through plugs. UI thread only.

#include "document/CPlugNameable.h"

#include <vector>

class CPlugIO2 : public CPlugNameable {
    QV_DECLARE_SERIAL(CPlugIO2)

public:
    // The archive's plug: no twin, direction 0, data type -1.
    CPlugIO2() = default;
    // Unpaired: direction DR_CONTAINER_IO, data type DT_AUDIO.
    CPlugIO2(CUG* owner, int pin_index, const CString& value, const CString& name);
    // The twin forgets this plug.
    ~CPlugIO2() override;

    CPlug2* GetPartner() const override { return partner_; }
    CPlugIO2* GetTwin() const { return partner_; }
    int GetDirection() const override { return direction_; }
    int GetDatatype() const override { return datatype_; }
    CPlug2* GetModuleEnd() override;
    int32_t GetFlags() const override;
    generic_feature* GetFeatureVariable() const override;
    generic_control* GetFeatureControl() const override;
    void Query(CPlug2* origin, int code) override;
    CString GetEnumList() const override;
    CString GetFileFilter() const override;
    // Pairs on the first wire, then CPlug2's reactions; the twin then takes
    // this plug's name.
    void OnLineAdded(CLine2* wire) override;
    // After a load: a twin that does not point back (or that no module
    // holds) is forgotten; a plug without a stored data type takes the type
    // of the module plug behind it; a feature input gets a relay as value
    // holder.
    void Setup(bool loaded) override;
    // CPlugNameable's record, then the direction (16-bit), the twin (a
    // reference, may be null) and from version 94962 the data type (16-bit).
    void Serialize(CArchive& ar) override;
    bool IsPassThrough() const override { return true; }
    bool CanFindTwin() override;

    // Both links are cleared (the twin's only when it points here).
    void Unpair();

private:
    // The module on the other side of the wall; none when there is none.
    CUG* TwinModule() const;
    // An unpaired pass-through plug of that module, made as a spare of its
    // pass-through pin when there is none; none when it cannot be made.
    CPlugIO2* FindOrMakeTwin(CUG* module);
    void Pair(CLine2* wire);
    void TakeModuleEndType();
    // Twin links are kept both ways too (see CPlug2): a plug that goes
    // clears every link that names it.
    void set_partner(CPlugIO2* twin);

    CPlugIO2* partner_ = nullptr;         // not owned
    std::vector<CPlugIO2*> partnered_by_; // plugs whose twin link names this one
    int32_t direction_ = DR_IN;
    int32_t datatype_ = -1;
};
