# Checks that a plug-in library exports exactly the expected entry points, no more and no fewer.
# Usage: cmake -DLIBRARY=<file> -DOBJDUMP=<objdump> -DEXPECTED=<a;b;c> -P ExportedSymbols.cmake

execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot read ${LIBRARY}")
endif()

set(exported)
if(dump MATCHES "\\[Ordinal/Name Pointer\\] Table\n(([ \t]+\\[[ 0-9]+\\] [^\n]+\n)+)")
    # A Windows DLL: the names of its export table.
    string(REGEX MATCHALL "[^\n]+" lines "${CMAKE_MATCH_1}")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*\\[[ 0-9]+\\] " "" name "${line}")
        list(APPEND exported "${name}")
    endforeach()
else()
    # An ELF shared object: its defined dynamic symbols.
    execute_process(COMMAND "${OBJDUMP}" -T "${LIBRARY}" OUTPUT_VARIABLE symbols)
    string(REGEX MATCHALL "[^\n]+\n" lines "${symbols}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[0-9a-f]+ [^\n]*[ \t]\\.text[ \t][^\n]* ([A-Za-z_][A-Za-z0-9_]*)\n$"
           OR line MATCHES "^[0-9a-f]+ [^\n]*[ \t]\\.(data|rodata|bss)[^ \t]*[ \t][^\n]* ([A-Za-z_][A-Za-z0-9_]*)\n$")
            string(REGEX REPLACE ".* ([A-Za-z_][A-Za-z0-9_]*)\n$" "\\1" name "${line}")
            list(APPEND exported "${name}")
        endif()
    endforeach()
endif()

list(SORT exported)
list(SORT EXPECTED)
if(NOT exported STREQUAL EXPECTED)
    message(FATAL_ERROR "${LIBRARY} exports [${exported}], expected [${EXPECTED}]")
endif()
message(STATUS "exports: ${exported}")
