# The documentation's fenced blocks, as tests/docs/doc_blocks.py collects them:
# included where tests run blocks (tests/docs/ for C++ and shell, web/ for
# JavaScript).  Needs DOC_BLOCKS_PYTHON, a python3 to run the collector.
set(doc_blocks_collector ${PROJECT_SOURCE_DIR}/tests/docs/doc_blocks.py)

# A new block, or a new document, configures again.
file(GLOB doc_blocks_documents CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/*.md ${PROJECT_SOURCE_DIR}/docs/*.md
     ${PROJECT_SOURCE_DIR}/web/*.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${doc_blocks_documents} ${doc_blocks_collector})

# doc_blocks(<lang> <variable> [<folder>]): the complete blocks of a language,
# as "name|file|id" when written to <folder>, else as ids.
function(doc_blocks lang variable)
    if(ARGC GREATER 2)
        set(command write ${PROJECT_SOURCE_DIR} ${lang} ${ARGV2})
    else()
        set(command list ${PROJECT_SOURCE_DIR} ${lang})
    endif()
    execute_process(COMMAND ${DOC_BLOCKS_PYTHON} ${doc_blocks_collector} ${command} RESULT_VARIABLE status
                    OUTPUT_VARIABLE listing ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "doc_blocks.py ${command}: ${error}")
    endif()
    string(STRIP "${listing}" listing)
    string(REPLACE "\n" ";" listing "${listing}")
    set(${variable} ${listing} PARENT_SCOPE)
endfunction()
