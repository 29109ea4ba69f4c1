/*
 * Calls the stored operation on its owner, if both are set.
 */
#include "hosting/feature_event_cug.h"

#include "hosting/CPlugin.h"

void feature_event_cug::Fire() {
    if (owner_ && op_) (owner_->*op_)();
}
