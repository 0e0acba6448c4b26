# SPDX-License-Identifier: Apache-2.0
# Run with cmake -P. Extracts the texts the sources look up (as the pot target
# does) and checks the committed template and every catalog source against
# them: each text present, and in each catalog translated (msgcmp) with a
# format compatible with the text and a header with every field filled in
# (msgfmt --check, which checks formats, header and domains; once more after
# merging the template in, so that the format flags come from the code and a
# catalog that lost one is still checked).
#   SOURCE_DIR  the source tree
#   WORK_DIR    a scratch directory for the extracted template
#   XGETTEXT, MSGCMP, MSGMERGE, MSGFMT   the tools
#   XGETTEXT_ARGS, SOURCES     as the pot target passes them (;-lists)
file(MAKE_DIRECTORY ${WORK_DIR})
set(template ${WORK_DIR}/sources.pot)
execute_process(COMMAND ${XGETTEXT} ${XGETTEXT_ARGS} -o ${template} ${SOURCES}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()

# The committed template must hold every text the code looks up, so that a
# translator who starts from it misses none.
execute_process(COMMAND ${MSGCMP} --use-untranslated ${SOURCE_DIR}/po/quelsorpkcs11gui.pot ${template}
  RESULT_VARIABLE pot_result ERROR_VARIABLE pot_errors)
if(NOT pot_result EQUAL 0)
  message("${pot_errors}")
  message(FATAL_ERROR "po/quelsorpkcs11gui.pot is out of date: build the pot target")
endif()

file(GLOB catalogs ${SOURCE_DIR}/po/*.po)
set(failed)
foreach(po ${catalogs})
  get_filename_component(name ${po} NAME)
  execute_process(COMMAND ${MSGCMP} ${po} ${template} RESULT_VARIABLE cmp_result ERROR_VARIABLE cmp_errors)
  set(merged ${WORK_DIR}/${name})
  execute_process(COMMAND ${MSGMERGE} --quiet --no-fuzzy-matching -o ${merged} ${po} ${template}
    RESULT_VARIABLE merge_result ERROR_VARIABLE merge_errors)
  execute_process(COMMAND ${MSGFMT} --check -o /dev/null ${po} RESULT_VARIABLE fmt_result ERROR_VARIABLE fmt_errors)
  # A header field left out or left at its placeholder is only a warning
  # to msgfmt; here it fails the catalog.
  if(fmt_result EQUAL 0 AND fmt_errors MATCHES "warning")
    set(fmt_result 1)
  endif()
  if(fmt_result EQUAL 0 AND merge_result EQUAL 0)
    # msgmerge marks an entry fuzzy when its translation breaks the format
    # the code uses; msgcmp counts a fuzzy entry as missing.
    execute_process(COMMAND ${MSGCMP} ${merged} ${template} RESULT_VARIABLE fmt_result ERROR_VARIABLE fmt_errors)
  elseif(fmt_result EQUAL 0)
    set(fmt_result ${merge_result})
  endif()
  if(cmp_result EQUAL 0 AND fmt_result EQUAL 0)
    message(STATUS "${name}: every looked-up text translated, formats compatible")
  else()
    # msgcmp also warns about texts the code does not use; those are
    # shown only here, with the real fault.
    message("${name}:\n${cmp_errors}${merge_errors}${fmt_errors}")
    list(APPEND failed ${name})
  endif()
endforeach()
if(NOT catalogs)
  message(FATAL_ERROR "no catalog sources in ${SOURCE_DIR}/po")
endif()
if(failed)
  message(FATAL_ERROR "catalogs out of line with the sources: ${failed}")
endif()
