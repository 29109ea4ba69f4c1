#pragma once
// A module's title bar: a label in the skin font category the module's
// visual asks for, with a state icon at the right end of the module's frame
// (switched off, or the second state a module reports with notice 44). In
// the structure view it takes window-caption colours that follow the
// module's selection. UI thread only.

#include "panel/CMyTextLabel.h"

class CUG;

class CUGWndTitle : public CMyTextLabel {
public:
    enum : uint32_t {
        label_switched_off = 0x2,
        label_second_state = 0x20,
    };
    // Our own 16 x 16 pictures in the library's resources.
    static constexpr int switched_off_icon = 139, second_state_icon = 141;

    // Listens to the module until either goes.
    explicit CUGWndTitle(CUG* module);
    ~CUGWndTitle() override;

    void SetMarked(bool on);
    void SetIcon(int resource_id) { icon_ = static_cast<uint16_t>(resource_id); }
    // The icon drawn now; 0 for none.
    int ShownIcon() const;

    // 9: caption colours (structure view); 19 and 44: the state bytes.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;
    void Open() override;
    void Paint(CDC* dc) override;
    // Room for the icon, and never narrower than 6.
    CSize GetPreferredSize() override;

    CUG* GetModule() const { return module_; }

private:
    uint16_t icon_ = 0;
    CUG* module_;
};
