#pragma once
// Helpers of the shell tests: a scratch folder, patch files written by the
// patch tool, and an application that loads a patch from a ".dat" file.

#include "shell/CCorvaluneAppVST.h"
#include "shell/CCorvaluneDocVST.h"
#include "tests/shell/patch_container_double_fixture.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A folder of its own, removed with everything in it.
struct scratch_folder {
    scratch_folder();
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    std::string file(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// The archive of a "document" description.
std::vector<uint8_t> patch_bytes(const std::string& json);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
void write_file(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);
// Sets a file's last-write time to now + seconds.
void set_write_time(const std::string& path, int seconds_from_now);

// A root holding one container "Synth" with one module "Osc", as a JSON
// node; faults and extra children go through the arguments.
std::string simple_root(const std::string& top_fields = "", const std::string& extra_children = "");

// "Organ.so" in a scratch folder, its "Organ.dat" written from a document
// description, loaded by an application.
struct loaded_patch {
    explicit loaded_patch(const std::string& document_json, int version = 110000);
    bool load();
    CCorvaluneDocVST* doc() { return app.GetVstDocument(); }

    scratch_folder folder;
    std::string library;
    CCorvaluneAppVST app;
};

// The JSON of a whole description.
std::string document_json(const std::string& fields, int version = 110000);
