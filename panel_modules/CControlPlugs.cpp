/*
 * Offers a module's controlled plugs as features to bind to, and carries values from its engine
 * object back into the variables those plugs hold. GetFeature finds a plug by its position among
 * the controlled plugs, while Refresh and on_message use an index passed to GetPlugAt. Floats are
 * polled from the watch entries and text arrives in a message; both are written only when they
 * differ, so an unchanged value causes no SetValue call.
 */
#include "panel_modules/CControlPlugs.h"

#include "document/CPlugNameable.h"
#include "document/has_features.h"
#include "document/metadata.h"
#include "document/variable.h"
#include "engine/helpers.h"
#include "engine/my_stream.h"
#include "modules/controls/ug_control_plugs.h"

QV_IMPLEMENT_SERIAL(CControlPlugs, CUG, 1)

namespace {

using float_variable = variable_base<float, MetaData_float>;
using text_variable = variable_base<CString, MetaData_filename>;

template <class V> V* variable_of(const CPlug2* p) {
    // A null plug and a holder of another type both give null, so callers need just one test.
    return p ? dynamic_cast<V*>(p->GetValueHolder()) : nullptr;
}

} // namespace

CControlPlugs::CControlPlugs(Module_Info* type) : CUG(type) {}

CPlugControled* CControlPlugs::ControledPlug(int n) const {
    if (n < 0) return nullptr;
    // The cast is tested before n is counted down, so other plugs don't count: among plain,
    // controlled, plain, controlled, n = 1 gives the fourth plug.
    for (CPlug2* p : GetPlugs())
        if (auto* c = dynamic_cast<CPlugControled*>(p); c && n-- == 0) return c;
    return nullptr;
}

bool CControlPlugs::GetFeature(int index, feature_description& d) {
    CPlugControled* p = ControledPlug(index);
    if (!p) return false;
    generic_feature* v = p->GetValueHolder();
    d = feature_description();
    d.name = p->GetName();
    d.datatype = dynamic_cast<text_variable*>(v) ? DT_TEXT : dynamic_cast<float_variable*>(v) ? DT_FLOAT : p->GetDatatype();
    d.metadata = p->GetListText();
    d.variable = v;
    d.control = dynamic_cast<generic_control*>(v);
    return true;
}

void CControlPlugs::Refresh() {
    const auto* dsp = dynamic_cast<const ug_control_plugs*>(GetDspObject());
    if (!dsp) return;
    for (const auto& e : dsp->get_watch_list()) {
        if (!e->changed.exchange(false, std::memory_order_acq_rel)) continue;
        const float smoothed = e->smoothed.load(std::memory_order_relaxed);
        float_variable* v = variable_of<float_variable>(GetPlugAt(e->plug_index));
        if (v && !same_feature_value(v->GetValue(), smoothed)) v->SetValue(smoothed);
    }
}

void CControlPlugs::on_message(int32_t id, my_input_stream& stream) {
    if (id != fourcc("updt")) {
        CUG::on_message(id, stream);
        return;
    }
    const int32_t index = stream.read_int();
    CString text;
    if (stream.failed() || !stream.read_string(text)) return;
    text_variable* v = variable_of<text_variable>(GetPlugAt(index));
    if (v && v->GetValue() != text) v->SetValue(text);
}
