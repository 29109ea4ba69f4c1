#include "shell/shell_classes.h"

#include "document/CDocOb.h"
#include "shell/imbedded_file.h"

void register_shell_classes() {
    register_document_classes();
    CRuntimeClass::Register(imbedded_file::ThisClass());
}
