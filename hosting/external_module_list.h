#pragma once
// Every external module's document object of the process, so that a reload
// of a library reaches each module of its types, in whichever document.
// Hosts open instances on several threads: a lock guards the list.

#include <vector>

class CPlugin;
class Module_Info;

class external_module_list {
public:
    static void add(CPlugin* module);
    static void remove(CPlugin* module);
    // The live modules of that type, in the order they were made.
    static std::vector<CPlugin*> of_type(const Module_Info* type);
};
