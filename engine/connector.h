#pragma once
// A wire between two plugs, and the joining of plugs.

class UPlug;

struct connector {
    // Appends itself to both plugs' connector lists, source first.
    connector(UPlug* source, UPlug* destination);
    connector(const connector&) = delete;
    connector& operator=(const connector&) = delete;

    // Removes itself from both plugs (UPlug::RemoveConnector); the caller
    // then deletes it.
    void Disconnect();

    UPlug* source;
    UPlug* destination;
};

// Joins source to destination, following aliases on both sides. A second
// wire into a single audio or MIDI input puts a fan-in adder from the
// destination's container in front of it. Answers the connector that ends
// at the destination (or at the adder that took its place). Build thread.
connector* connect_plugs(UPlug* source, UPlug* destination);
