# The Windows program imports no screen reader library at load time: OLEACC, OLEAUT32 and ole32 are
# loaded when a reader first asks, so a run without one never loads them. Reads the program's import
# table.
#
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAM=quorvel.exe -P static_imports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${errors}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
string(TOLOWER "${imports}" imports)
# The control: the table is read, and it lists the system's core library.
if(NOT imports MATCHES "dll name: kernel32\\.dll")
  message(FATAL_ERROR "no import table read from ${PROGRAM}: ${imports}")
endif()
foreach(import IN LISTS imports)
  if(import MATCHES "^dll name: (oleacc|oleaut32|ole32)\\.dll$")
    message(FATAL_ERROR "${PROGRAM} imports ${CMAKE_MATCH_1}.dll at load time")
  endif()
endforeach()
message(STATUS "${PROGRAM} imports no screen reader library at load time")
