# Writes a text file as Windows tools expect it: CRLF line ends and a UTF-8 byte order mark,
# without which Notepad and others may read the Cyrillic in it as another code page.
# Usage: cmake -DINPUT=FILE -DOUTPUT=FILE -P windows_text.cmake
file(READ "${INPUT}" text)
string(ASCII 239 187 191 byte_order_mark)
# Whatever the checkout made of the line ends and whether the file has a mark already, the result
# has one mark and CRLF throughout.
string(REGEX REPLACE "^${byte_order_mark}" "" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${byte_order_mark}${text}")
