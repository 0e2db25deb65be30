# The interface texts: every `texts.tsv` below a source folder is compiled into the
# catalogue classes (AppLocalizations and one subclass per language).
function(tavlino_texts out_var src_dir)
  file(GLOB_RECURSE tables CONFIGURE_DEPENDS ${src_dir}/*texts.tsv)
  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/core/l10n)
  set(outputs ${gen_dir}/app_localizations.h ${gen_dir}/app_localizations.cpp)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/gen_texts.py --out ${gen_dir} ${tables}
    DEPENDS ${tables} ${PROJECT_SOURCE_DIR}/scripts/gen_texts.py
    COMMENT "Generating the text catalogue"
    VERBATIM)
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
