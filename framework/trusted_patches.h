#pragma once
// The user's list of patch files allowed to run native code (module
// libraries) and commands: one SHA-256 of a patch file's bytes a line, in
// lower-case hexadecimal, in $XDG_CONFIG_HOME/corvalune/trusted-patches
// ($HOME/.config when XDG_CONFIG_HOME is unset or not absolute). Lines that
// hold no digest ('#' comments, blank lines, anything else) are ignored.
// The plug-in only reads the list; the patch tool's "trust" command and the
// user write it. Any thread.

#include "framework/CString.h"

namespace qv {

// The list's path; empty when neither variable gives a folder.
CString trusted_patches_file();
// Whether the digest (64 hex digits, either case) is on the list.
bool is_patch_trusted(const CString& sha256_hex);
// Adds the digest unless it is there already, making the folder when
// missing. False with the reason in error.
bool trust_patch(const CString& sha256_hex, CString* error);

} // namespace qv
