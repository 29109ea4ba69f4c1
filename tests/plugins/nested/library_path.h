#pragma once
// The nested test plug-in's own file, where it leaves its marks and logs.

#include <string>

std::string own_path();
