# Runs qvxfax log and qvxfax log --check against copies of the foreign tables.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
file(GLOB tables ${FIXTURES}/QVX*)
file(COPY ${tables} DESTINATION ${WORKDIR} FILE_PERMISSIONS OWNER_READ OWNER_WRITE)

function(expect_line output index text)
  string(REPLACE "\n" ";" lines "${output}")
  list(GET lines ${index} line)
  if(NOT line MATCHES "${text}")
    message(FATAL_ERROR "line ${index} is \"${line}\", expected it to match \"${text}\"")
  endif()
endfunction()

execute_process(COMMAND ${QVXFAX} log --home ${WORKDIR} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qvxfax log failed: ${rc}")
endif()
expect_line("${out}" 0 "^Sent Date Sent  Time Sent Recipient")
expect_line("${out}" 1 "^Yes  2026-01-02 23:59     Smith, Ahmed  ")
expect_line("${out}" 2 "^No   2026-01-02 23:59      Leading Space")
string(REGEX MATCHALL "\n" newlines "${out}")
list(LENGTH newlines count)
if(NOT count EQUAL 258)  # title and the 257 faxes without the deletion mark
  message(FATAL_ERROR "qvxfax log printed ${count} lines")
endif()

execute_process(COMMAND ${QVXFAX} log --received --home ${WORKDIR} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
expect_line("${out}" 1 "^2025-11-30 19:37      \\+1 555 0100")

# Whole values: the 100-character last result is printed in full, in the text
# list and in the CSV and JSON forms.
execute_process(COMMAND ${QVXFAX} log --home ${WORKDIR} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT out MATCHES "the line was busy or the number is not a fax machine \\(er\n")
  message(FATAL_ERROR "a long last result was cut:\n${out}")
endif()
execute_process(COMMAND ${QVXFAX} log --home ${WORKDIR} --format csv OUTPUT_VARIABLE out RESULT_VARIABLE rc)
expect_line("${out}" 1 "^Yes,2026-01-02,23:59,\"Smith, Ahmed\",,2,")
execute_process(COMMAND ${QVXFAX} log --received --home ${WORKDIR} --format json OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT out MATCHES "^\\[\n {\"DATEREC\": \"2025-11-30\", \"TIMEREC\": \"19:37\", \"FROM\": \"\\+1 555 0100\", \"PAGES\": \"4\"")
  message(FATAL_ERROR "--format json:\n${out}")
endif()

execute_process(COMMAND ${QVXFAX} log --check --home ${WORKDIR} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "QVX.DBF: OK")
  message(FATAL_ERROR "--check on sound tables: ${rc}\n${out}")
endif()

# A memo pointer past the end of the memo file in record 1.
file(READ ${WORKDIR}/QVX.DBF hex HEX)
string(SUBSTRING "${hex}" 0 1182 head)  # record 1 starts at byte 354, RTFDOC 237 bytes in
string(SUBSTRING "${hex}" 1202 -1 tail)
string(HEX "  99999999" patch)
file(WRITE ${WORKDIR}/patch.hex "${head}${patch}${tail}")
execute_process(COMMAND /usr/bin/python3 -c "import sys; open(sys.argv[2],'wb').write(bytes.fromhex(open(sys.argv[1]).read()))"
  ${WORKDIR}/patch.hex ${WORKDIR}/QVX.DBF)
execute_process(COMMAND ${QVXFAX} log --check --home ${WORKDIR} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(rc EQUAL 0 OR NOT out MATCHES "QVX.DBF: DAMAGED: memo block 99999999")
  message(FATAL_ERROR "--check missed the damage: ${rc}\n${out}${err}")
endif()

# --rebuild: refused at once while another process holds the tables, then the
# Rebuild Indexes job with its step texts; the log lists the same faxes after.
execute_process(COMMAND flock ${WORKDIR}/QVXREC.DBF ${QVXFAX} log --rebuild --home ${WORKDIR}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 2 OR NOT err MATCHES "The fax log is in use by Quorvex; close it or stop receive mode first")
  message(FATAL_ERROR "--rebuild beside a holder of the tables: ${rc}\n${out}${err}")
endif()
file(REMOVE ${WORKDIR}/QVX.DBF)
file(COPY ${FIXTURES}/QVX.DBF DESTINATION ${WORKDIR} FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
execute_process(COMMAND ${QVXFAX} log --rebuild --home ${WORKDIR} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^Removing FAX file records marked for deletion\nRebuilding FAX file indexes\n.*Rebuilding COVER file indexes\n")
  message(FATAL_ERROR "--rebuild: ${rc}\n${out}${err}")
endif()
execute_process(COMMAND ${QVXFAX} log --check --home ${WORKDIR} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "--check after --rebuild: ${rc}\n${out}")
endif()
execute_process(COMMAND ${QVXFAX} log --home ${WORKDIR} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
string(REGEX MATCHALL "\n" newlines "${out}")
list(LENGTH newlines count)
if(NOT count EQUAL 258)
  message(FATAL_ERROR "qvxfax log printed ${count} lines after --rebuild")
endif()
