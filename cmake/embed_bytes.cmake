# Writes the bytes of IN as a C initialiser list ("0x89,0x50,...") to OUT,
# for a source that registers them itself.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE ${OUT} "// Generated from ${IN}\n${body}\n")
