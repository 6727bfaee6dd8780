# kvx_version_resource(TARGET NAME DESCRIPTION): gives a Windows program the program icon
# and version information carrying the project's version, NAME as its internal and file
# name and DESCRIPTION as its file description.
set(KVX_VERSION_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(kvx_version_resource target name description)
    set(KVX_RC_NAME ${name})
    set(KVX_RC_DESCRIPTION ${description})
    set(KVX_RC_ICON ${PROJECT_SOURCE_DIR}/assets/kvx_importer.ico)
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    configure_file(${KVX_VERSION_RESOURCE_DIR}/VersionInfo.rc.in ${resource} @ONLY)
    target_sources(${target} PRIVATE ${resource})
    set_source_files_properties(${resource} PROPERTIES OBJECT_DEPENDS ${KVX_RC_ICON})
endfunction()
