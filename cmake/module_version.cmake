# The interface version of a module, made by scripts/module_version.py from the headers of the
# tree the module shares with the application (its interface header, what the module's sources
# include, and what those reach), and made again whenever a file read for it changes: an
# application and a module built from other headers refuse each other. Writes
# <OUT>/<header's folder>/<header's name>_version.h (core/modules/printers_module_version.h,
# holding kPrintersModuleVersion) and names it in <out_var>, for a target to build.
#   tavlino_module_version(<out_var> <interface header named from a root> OUT <folder>
#                          ROOTS <folder>... SOURCES <the module's sources>...)
# The roots are looked in in order, as the compiler's include path is.
function(tavlino_module_version out_var header)
  cmake_parse_arguments(ARG "" "OUT" "ROOTS;SOURCES" ${ARGN})
  string(REGEX REPLACE "\\.h$" "_version.h" name ${header})
  set(output ${ARG_OUT}/${name})
  set(arguments)
  foreach(root ${ARG_ROOTS})
    list(APPEND arguments --root ${root})
  endforeach()
  foreach(source ${ARG_SOURCES})
    list(APPEND arguments --source ${source})
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/module_version.py
            ${arguments} --out ${ARG_OUT} --depfile ${output}.d ${header}
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/module_version.py
    DEPFILE ${output}.d
    COMMENT "Interface version of ${header}"
    VERBATIM)
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()
