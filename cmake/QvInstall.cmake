# What `cmake --install` puts where: the plug-ins into the VST 2 folder, the
# tools into bin, the patch player into lib/corvalune (where qvpatch's
# plug-in form looks for it, beside bin), the examples and the module
# reference into share.
set(QV_VST_DIR "lib/vst" CACHE PATH "The VST 2 folder for the plug-ins (a relative one lies under the prefix)")
install(TARGETS corvalune corvalune_filter_effect corvalune_64 LIBRARY DESTINATION ${QV_VST_DIR})
install(TARGETS corvalune_player LIBRARY DESTINATION lib/corvalune)
install(TARGETS qvhost qvpatch RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/examples/default_instrument.json
              ${PROJECT_SOURCE_DIR}/examples/default_instrument_64.json
              ${PROJECT_SOURCE_DIR}/examples/filter_effect.json ${PROJECT_SOURCE_DIR}/examples/demo_phrase.mid
        DESTINATION share/corvalune/examples)
install(FILES ${PROJECT_SOURCE_DIR}/examples/default_skin/background.png
              ${PROJECT_SOURCE_DIR}/examples/default_skin/background_64.png
              ${PROJECT_SOURCE_DIR}/examples/default_skin/filter_background.png
              ${PROJECT_SOURCE_DIR}/examples/default_skin/knob_med.png
        DESTINATION share/corvalune/examples/default_skin)
install(FILES ${PROJECT_SOURCE_DIR}/docs/modules.md DESTINATION share/doc/corvalune)
