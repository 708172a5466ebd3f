# The Windows program where the Microsoft Edge WebView2 Runtime is missing (as under Wine): it neither
# crashes nor hangs, tells the user what is missing and where to get it, and exits with status 2.
# Inputs: RUN (the Wine runner and its prefix), PROGRAM.
execute_process(COMMAND ${RUN} ${PROGRAM} --stderr-messages
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
foreach(expected "needs the Microsoft Edge WebView2 Runtime" "not installed on this computer"
                 "https://developer.microsoft.com/microsoft-edge/webview2/" "start TALVO Desktop again")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the message lacks \"${expected}\"; standard error:\n${err}")
  endif()
endforeach()
if(NOT status STREQUAL "2")
  message(FATAL_ERROR "exit status ${status}, not 2 (standard error:\n${err})")
endif()
