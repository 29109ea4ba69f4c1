/*
 * Clears the flag before update(), so a postUpdate() made inside it holds until the next idle().
 */
#include "framework/vst2/AEffEditor.h"

void AEffEditor::idle() {
    if (updateFlag) {
        updateFlag = false;
        update();
    }
}
