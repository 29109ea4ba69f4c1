#pragma once
// What plugs and modules need of the container that holds them beyond the
// child list of doc_parent: drawing wires and finding the container's I/O
// module. The container class implements it next to doc_parent; tests use
// doubles. A plug reaches it from its module's parent (wires) or from its
// module when that module is itself a container (the I/O module).
// UI thread only.

class CLine2;
class CPlug2;
class CUG;

class wire_container {
public:
    // A new wire between the two plugs (CLine2 decides which end is the
    // source), made a child of the container, its listeners told code 17.
    // None when the container cannot hold it.
    virtual CLine2* CreateWire(CPlug2* from, CPlug2* to) = 0;
    // The container's I/O module: its first child whose type flags hold
    // 0x4, made ("IO Mod") when there is none. None only when it cannot be
    // made.
    virtual CUG* GetIoModule() = 0;

protected:
    ~wire_container() = default;
};
