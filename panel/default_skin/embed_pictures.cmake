# cmake -DFOLDER=dir -DNAMES="a;b" -DOUT=file -P embed_pictures.cmake:
# writes the table of the built-in skin's pictures to OUT: for each name,
# the bytes of FOLDER/NAME.png and the text of FOLDER/NAME.txt, then
# `built_in_picture_table[]` of {name, picture, its size, metadata}.
set(text "// Generated from ${FOLDER}\n")
set(rows "")
foreach(name ${NAMES})
  file(READ ${FOLDER}/${name}.png hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
  file(READ ${FOLDER}/${name}.txt metadata HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," metadata "${metadata}")
  string(APPEND text "const unsigned char ${name}_png[] = {${body}};\n")
  string(APPEND text "const char ${name}_txt[] = {${metadata}0};\n")
  string(APPEND rows "    {\"${name}\", ${name}_png, sizeof ${name}_png, ${name}_txt},\n")
endforeach()
string(APPEND text "const built_in_picture built_in_picture_table[] = {\n${rows}};\n")
file(WRITE ${OUT} "${text}")
