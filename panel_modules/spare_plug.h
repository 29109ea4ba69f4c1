#pragma once
// The "Spare" bool output of the fan modules: duplicates itself when its
// first wire is attached and takes the name of the plug at the far end.
// UI thread only.

class CUG;
class CPlugFeature4;

// A new Spare with ends of its own, added to the module's plugs.
CPlugFeature4* add_spare_bool_output(CUG* module);
