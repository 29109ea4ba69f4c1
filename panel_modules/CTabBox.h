#pragma once
// "Paged Group": a tab box on the panel showing one page of controls at a
// time (CTabBoxWnd). Its members are modules of the same container, each
// on a page, placed relative to the box; "Page" (a list feature, whose
// choices are the names of "Page Names", default "Page 1,Page 2") is the
// page shown, -1 every page. A box never holds itself, directly or through
// another box. Deleting the box leaves its members at their places on the
// panel; a member that goes leaves the list.
//
// UI thread only.

#include "document/variable.h"
#include "engine/Notifier.h"
#include "framework/CString.h"
#include "panel_modules/control_ob_base.h"

#include <vector>

class CContainer;

class CTabBox : public control_ob_base, public Notifiable {
    QV_DECLARE_SERIAL(CTabBox)

public:
    struct member {
        CDocOb* object; // not owned
        int page;
        Notifier* notifier; // the object as it notifies (known while it goes)
    };
    // More names than this give no more pages.
    static constexpr int max_pages = 1024;

    explicit CTabBox(Module_Info* type = nullptr);
    // Stops listening to its members.
    ~CTabBox() override;

    // Loading only: the base, the panel rectangle, then (member, page)
    // pairs up to a null reference; what is not a document object is
    // passed over, and a member named twice keeps its first page.
    void Serialize(CArchive& ar) override;
    // Loaded: members that are not modules of this box's container, the
    // box itself or boxes holding it are dropped, the others listened to,
    // and pages above the last move to it. New: the feature plugs and the
    // rectangle (0, 0, 200, 100).
    void Setup(bool loaded) override;
    // The page list rebuilt, then the box's window.
    void AddPanelContent(CVisualOb* visual) override;
    // The members keep their places on the panel, each announced to the
    // container (code 17), then the box goes.
    void Delete() override;

    // 0 "Page" (a list), 1 "Page Names" (a text), both inputs.
    bool GetFeature(int index, feature_description& d) override;
    // "Page": code 52; "Page Names": the list and the pages follow.
    void OnFeatureChanged(generic_variable* v) override;
    // A member that goes (codes 8 and 16) leaves the list.
    void OnNotify(Notifier* notifier, int code, intptr_t datum) override;

    // Appended and listened to; nothing for none, the box itself or a
    // member already.
    void AddMember(CDocOb* object, int page);
    void RemoveMember(CDocOb* object);
    bool IsMember(const CDocOb* object) const;
    // Whether the object is this box or is reached through its members.
    bool Holds(const CDocOb* object) const;
    const std::vector<member>& GetMembers() const { return members_; }

    // The names of the pages (one, unnamed, without names), rebuilt from
    // "Page"'s list: members and "Page" above the last page move to it,
    // and the container re-creates the box's visuals (code 14).
    void RebuildPages();
    const std::vector<CString>& GetPageNames() const { return page_names_; }
    int GetPage() const { return page_.GetValue(); }
    CString GetPageNamesText() const { return names_.GetValue(); }
    CContainer* GetContainer() const;

private:
    bool holds(const CDocOb* object, std::vector<const CTabBox*>& seen) const;
    void drop_unfit_members();
    void listen_to_members();

    std::vector<CString> page_names_;
    variable_addin<short, MetaData_enum> page_{this};
    variable_addin<CString, MetaData_filename> names_{this};
    std::vector<member> members_;
};
