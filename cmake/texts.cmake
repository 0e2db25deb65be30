# The interface texts: every `texts.tsv` below a source folder is compiled into a catalogue
# class of its own (generated/<folder>/texts.h and .cpp), one command per table, so a new
# text regenerates and rebuilds only what reads that table.
function(tavlino_texts out_var src_dir)
  file(GLOB_RECURSE tables CONFIGURE_DEPENDS ${src_dir}/*texts.tsv)
  set(gen_root ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(all_outputs)
  foreach(table ${tables})
    get_filename_component(folder ${table} DIRECTORY)
    file(RELATIVE_PATH rel ${src_dir} ${folder})
    set(outputs ${gen_root}/${rel}/texts.h ${gen_root}/${rel}/texts.cpp)
    add_custom_command(
      OUTPUT ${outputs}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/gen_texts.py
              --root ${src_dir} --out ${gen_root} ${table}
      DEPENDS ${table} ${PROJECT_SOURCE_DIR}/scripts/gen_texts.py
      COMMENT "Generating the texts of ${rel}"
      VERBATIM)
    list(APPEND all_outputs ${outputs})
  endforeach()
  set(${out_var} ${all_outputs} PARENT_SCOPE)
endfunction()
