# Run at every build: fills TEMPLATE with the settings and the source revision. OUTPUT is touched only by a change.

execute_process(COMMAND git -C ${SOURCE_DIR} rev-parse HEAD OUTPUT_VARIABLE revision RESULT_VARIABLE result ERROR_QUIET)
if(result EQUAL 0)
  string(SUBSTRING ${revision} 0 12 commit_id)
else()
  set(commit_id 000000000000)
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
