#pragma once
// A command feature of an external module's document object: firing it
// calls one member operation of that object ("Reload DLL"). UI thread only.

#include "document/feature.h"

class CPlugin;

class feature_event_cug : public generic_event {
public:
    using operation = int (CPlugin::*)();

    feature_event_cug(CPlugin* owner, operation op) : owner_(owner), op_(op) {}

    void Fire() override;

private:
    CPlugin* owner_; // not owned: the feature is part of it
    operation op_;
};
