# cmake -DLIBRARY=file -DTEMPLATE=file -DOUTPUT=file -P embed_library.cmake:
# writes TEMPLATE to OUTPUT with @LIBRARY_HEX@ replaced by LIBRARY's bytes
# in hexadecimal.
file(READ ${LIBRARY} hex HEX)
file(READ ${TEMPLATE} text)
string(REPLACE "@LIBRARY_HEX@" "${hex}" text "${text}")
file(WRITE ${OUTPUT} "${text}")
