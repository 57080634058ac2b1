# What the Windows build adds to the programs: the icon and version in each
# executable, and no console for the window program. Included at the end of
# the top-level CMakeLists.txt, once every target exists.
set(TALLIVO_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/tallivo.ico)

function(tallivo_windows_resources target description)
    set(TALLIVO_RC_NAME ${target})
    set(TALLIVO_RC_DESCRIPTION ${description})
    set(rc ${PROJECT_BINARY_DIR}/windows/${target}.rc)
    set(TALLIVO_MANIFEST ${PROJECT_BINARY_DIR}/windows/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tallivo.manifest.in ${TALLIVO_MANIFEST}
        @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/tallivo.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
        ${TALLIVO_ICON} ${TALLIVO_MANIFEST})
endfunction()

tallivo_windows_resources(tallivo-cli "Tallivo command line")
if(TARGET tallivo)
    tallivo_windows_resources(tallivo "Tallivo")
    set_target_properties(tallivo PROPERTIES WIN32_EXECUTABLE ON)
endif()

# tallivo-cli looks for its PDF module beside itself, where the packages put
# every DLL; in the build tree too.
if(TARGET tallivo_pdf_module)
    set_target_properties(tallivo_pdf_module PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:tallivo-cli>)
endif()
