#pragma once
// The patch document: the archive header with the plug-in's settings (id,
// program count, flags, panel size, texts, embedded files, skins) and the
// root container with the whole patch, which it owns. It answers the
// shell's questions about the patch. UI thread.
//
// Header, after the 32-bit version word v (refused above 110000):
//   v > 82               list of imbedded_file       -> the application
//   15 < v < 49          text (dropped)
//   20 < v < 48          3 x 60 bytes (dropped)
//                        text                        text 1 (unless keep)
//   v > 8                int                         option byte (unless keep)
//   19 < v < 94960       int (dropped)
//   v > 44               int                         nested-plug-in host flag (unless keep)
//   v > 55               text unique id; v > 61 text 2 (unless keep);
//                        v > 57 int option byte 2, text about;
//                        v > 63 int can mono; v > 56 int width, int height;
//                        v > 68 int flags, int program count, v > 70 text
//                        vendor, v > 85 text 5 (unless keep), v < 94400
//                        text (dropped), text product (unless keep);
//                        int skins stored (then the skin block)
//   v > 95272            byte (dropped)
//                        the root container
//   10 < v < 16          text (dropped)

#include "document/document_services.h"
#include "framework/CString.h"

#include <cstdint>

class CArchive;
class CCorvaluneAppBase;
class CFile;
class patch_container;

class CCorvaluneDocBase : public document_services {
public:
    enum : int32_t {
        flag_instrument = 1,      // the effect is a synth
        flag_stereo_outputs = 2,  // output pins are reported in stereo pairs
        flag_own_branding = 4,    // no product suffix, the document's vendor text
        flag_sends_time_info = 8, // "sendVstTimeInfo" answered 1
    };
    // The version the loader reads up to, and the version word after a load.
    static constexpr int newest_version = 110000;
    // Programs are numbered 0 to 127 everywhere else.
    static constexpr int max_programs = 128;
    // The editor's rectangle holds 16-bit coordinates.
    static constexpr int max_panel_size = 32767;

    explicit CCorvaluneDocBase(CCorvaluneAppBase* app);
    virtual ~CCorvaluneDocBase();
    CCorvaluneDocBase(const CCorvaluneDocBase&) = delete;
    CCorvaluneDocBase& operator=(const CCorvaluneDocBase&) = delete;

    // Stops the engine and deletes the root container.
    virtual void DeleteRootContainer();
    // A new root "Container" titled "Main", set up as new; false when the
    // module type cannot be made.
    virtual bool CreateRootContainer();
    // Base: nothing to clear.
    virtual bool Clear() { return false; }
    virtual void SetModified(bool modified) { (void)modified; }
    // Module files changed on disk: every document object of the patch,
    // sub-containers' too, gets its OnFileUpdate (vi_OnFileUpdate). UI
    // thread, from the application's pump.
    virtual void OnFileUpdate();

    // Reads the header and the root container (see above). An archive error
    // (damaged or truncated data) propagates: nothing read is kept and any
    // embedded files handed to the application are taken back. Answers
    // false for a refused version.
    bool LoadFromArchive(CArchive& ar, bool keep);

    // Undo snapshots of the patch, which the plug-in never takes. Save
    // writes the root container from the file's start through a storing
    // archive; the document's classes are only ever read, so that is
    // refused (false, the file left as it was). Restore reads a container
    // from the file's start and makes it the root in place of the old one
    // (which goes with any engine built from it); false, and nothing
    // changed, when there is no root or the bytes hold no container.
    bool SaveSnapshot(CFile& file);
    bool RestoreSnapshot(CFile& file);

    // The first child of the root that is a container and is not switched
    // off; none.
    patch_container* GetTopModule() const;
    patch_container* GetRootContainer() const { return root_; }

    // The skin block of a document (the panel's skin registry reads it).
    // Without a reader, a document that stores skins cannot be read.
    using skin_block_reader = void (*)(CArchive& ar);
    static void SetSkinBlockReader(skin_block_reader read);

    // document_services
    void SetModifiedFlag() override { SetModified(true); }
    void OpenView(CDocOb* ob, int view_kind, const CString& caption) override {
        (void)ob, (void)view_kind, (void)caption;
    }
    application_services* GetApplication() override;
    // The unique id text: the containers' program files carry it.
    CString GetPluginIdText() override { return unique_id_; }
    CCorvaluneAppBase* GetApp() const { return app_; }

    // --- accessors ------------------------------------------------------------
    int GetDocumentVersion() const { return version_; }
    void SetDocumentVersion(int v) { version_ = v; }
    const CString& GetText1() const { return text1_; }
    void SetText1(const CString& text);
    const CString& GetUniqueId() const { return unique_id_; }
    const CString& GetText2() const { return text2_; }
    const CString& GetAboutText() const { return about_; }
    const CString& GetProductText() const { return product_; }
    const CString& GetSecondProductText() const { return product2_; }
    const CString& GetVendorText() const { return vendor_; }
    const CString& GetText5() const { return text5_; }
    bool GetOptionByte() const { return option_; }
    bool GetOptionByte2() const { return option2_; }
    bool GetHostsPluginsFlag() const { return host_flag_; }
    bool CanMono() const { return can_mono_; }
    int32_t GetFlags() const { return flags_; }
    int GetProgramCount() const { return program_count_; }
    bool HasSkinsStored() const { return skins_stored_ != 0; }
    int GetPanelWidth() const { return panel_width_; }
    int GetPanelHeight() const { return panel_height_; }
    // False from the start of every patch read and snapshot restore until
    // the new root's set-up has ended.
    bool IsLoaded() const override { return loaded_; }

protected:
    // Takes ownership of a new root (none: just deletes the old one).
    void set_root(patch_container* root);

private:
    void read_header(CArchive& ar, int v, bool keep, bool& files_kept);
    // Reads false for its length; after a failure the mark is as it was.
    struct loading_scope {
        explicit loading_scope(bool& mark) : mark_(mark), was_(mark) { mark_ = false; }
        ~loading_scope() { mark_ = done_ || was_; }
        void done() { done_ = true; }
        bool& mark_;
        bool was_;
        bool done_ = false;
    };

    CCorvaluneAppBase* app_;
    patch_container* root_ = nullptr; // owned
    bool option_ = false;
    CString unique_id_;
    CString text2_;
    bool option2_ = false;
    bool can_mono_ = true;
    CString about_;
    CString product2_;
    CString product_;
    CString vendor_;
    CString text5_;
    int32_t flags_ = 0;
    int program_count_ = 64;
    int32_t skins_stored_ = 0;
    int panel_width_ = 0;
    int panel_height_ = 0;
    CString text1_;
    int version_ = newest_version;
    bool host_flag_ = false;
    bool loaded_ = false;
};
