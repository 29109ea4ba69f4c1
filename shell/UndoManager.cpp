/*
 * Hands each command straight to its object and drops the description; a null object makes it do
 * nothing.
 */
#include "shell/UndoManager.h"

#include "document/CDocOb.h"
#include "document/CVisualOb.h"

void UndoManager::DoCommand(CDocOb* ob, int command_id, const CString&) {
    if (ob) ob->DoCommand(nullptr, command_id);
}

void UndoManager::DoVisualCommand(CVisualOb* ob, int command_id, const CString&, int x, int y) {
    if (ob) ob->OnCommand(command_id, x, y);
}
