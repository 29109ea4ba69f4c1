# Writes a C++ file that registers the bytes of IN as resource (TYPE, ID).
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR count "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE ${OUT} "// Generated from ${IN}\n#include \"framework/resources.h\"\n"
  "namespace {\nconst unsigned char data[] = {${body} 0};\n"
  "const qv::resource_registration reg(\"${TYPE}\", ${ID}, data, ${count});\n}\n")
