#pragma once
// What the hosted plug-in's engine module reads of its document module: the
// plug-in's exposed parameters, some entries of which may be none or not a
// parameter_vst (the program pseudo-parameters). The document module
// implements it beside dsp_document_module; the engine module finds it
// there. UI thread; the parameters themselves outlive every engine built
// while they exist.

class parameter_vst;

class vst_exposed_parameters {
public:
    virtual int GetExposedParameterCount() const = 0;
    // None for an entry that is not one of the plug-in's own parameters.
    virtual parameter_vst* GetExposedParameter(int index) const = 0;

protected:
    ~vst_exposed_parameters() = default;
};
