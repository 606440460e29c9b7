# Writes the text file INPUT into the header OUTPUT as `inline constexpr char NAME[]`, a raw
# string literal, so that a program carries the file's text without reading it at run time.
# cmake -DINPUT=file -DOUTPUT=header.h -DNAME=IDENTIFIER -P embed_text.cmake
file(READ "${INPUT}" text)
string(FIND "${text}" ")text\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the literal's end marker )text\"")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Made by cmake/embed_text.cmake from ${INPUT}; edit that file instead.\n"
  "#pragma once\n"
  "inline constexpr char ${NAME}[] = R\"text(${text})text\";\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
