#pragma once
// Notification codes sent through Notifier::Notify; the sender defines each.

enum notification_code : int {
    NOTIFY_OPTIONS_CHANGED = 7,     // module option variables changed
    NOTIFY_DESTROYED = 8,           // sender is being destroyed; listeners detach
    NOTIFY_SELECTION = 9,           // datum: new selection state
    NOTIFY_TEXT_CHANGED = 10,       // datum: the new text
    NOTIFY_PLUGS_CHANGED = 14,      // plugs or title changed
    NOTIFY_LEAVING = 16,            // sender leaves; listeners detach
    NOTIFY_CHILD_ADDED = 17,        // datum: the child
    NOTIFY_SWITCHED_OFF = 19,       // switched off or on
    NOTIFY_SKIN_CHANGED = 20,       // skin changed
    NOTIFY_CONTENTS_CHANGED = 28,   // panel-control contents must be redrawn
    NOTIFY_VALUE_CHANGED = 31,      // value changed or must be shown again
    NOTIFY_CONTROLLER_CHANGED = 32, // MIDI controller settings changed
    NOTIFY_CONTROLLER_CHANGED2 = 33,
    NOTIFY_MOVED = 35,            // moved or resized; wire mark
    NOTIFY_MARK_CLEARED = 36,     // wire mark cleared
    NOTIFY_CHOICES_CHANGED = 37,  // enum list changed
    NOTIFY_EDITABLE_CHANGED = 38, // editability changed
    NOTIFY_DISPLAY_OPTION = 44,   // container display option (datum: the flag)
    NOTIFY_SUBPANEL_CHANGED = 48, // sub-panel changed
    NOTIFY_PAGE_CHANGED = 52,     // tab box page changed
};
