# SPDX-License-Identifier: Apache-2.0
# Run with cmake -P by the pot target. Extracts the template with xgettext
# and puts the licence line and a header comment of the project's own in
# place of xgettext's placeholder comment, so that a regenerated template
# differs from the committed one only where the texts changed.
#   SOURCE_DIR  the source tree; POT the template to write
#   XGETTEXT, XGETTEXT_ARGS (;-list), SOURCES (;-list, relative to SOURCE_DIR)
execute_process(COMMAND ${XGETTEXT} ${XGETTEXT_ARGS} -o ${POT} ${SOURCES}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
file(READ ${POT} text)
string(REGEX REPLACE "^# SOME DESCRIPTIVE TITLE\\.\n(#[^\n]*\n)*#\n"
  "# SPDX-License-Identifier: Apache-2.0\n# The texts the PIN-entry agent translates, extracted from its sources.\n# Start a new language from it: see \"Languages\" in README.md.\n#\n"
  text "${text}")
file(WRITE ${POT} "${text}")
