# gemmi, {fmt}, CLI11 and nlohmann-json for the cross build: header-only, so Debian's copies in
# /usr/include serve, but the rest of /usr/include (the Linux C library) must stay out of a
# Windows build. Only their own folders are linked into an include folder of the build tree.
set(host_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(folder gemmi tao fmt CLI nlohmann)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/install-deps.sh")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${host_headers}/${folder} SYMBOLIC)
endforeach()
foreach(library CLI11::CLI11 nlohmann_json::nlohmann_json)
  add_library(${library} INTERFACE IMPORTED)
  set_target_properties(${library} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers})
endforeach()
# {fmt} compiled into the code that includes it, as on Linux.
add_library(fmt::fmt-header-only INTERFACE IMPORTED)
set_target_properties(fmt::fmt-header-only PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${host_headers} INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
# gemmi's headers as system headers, so that the project's warnings are not applied to them.
add_library(gemmi_headers INTERFACE)
target_include_directories(gemmi_headers SYSTEM INTERFACE ${host_headers})
