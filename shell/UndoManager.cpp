#include "shell/UndoManager.h"

#include "document/CDocOb.h"

void UndoManager::DoCommand(CDocOb* ob, int command_id, const CString&) {
    if (ob) ob->DoCommand(nullptr, command_id);
}
