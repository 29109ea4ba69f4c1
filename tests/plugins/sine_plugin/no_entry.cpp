// A library without a VST 2 entry point, for the host's error path.
extern "C" __attribute__((visibility("default"))) int qv_not_a_plugin() {
    return 1;
}
