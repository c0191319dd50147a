# Writes a C++ source that holds the bytes of one file as an array:
#   cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=identifier -P embed_file.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Made by cmake/embed_file.cmake from ${INPUT}; not edited by hand.\n"
"#include <cstddef>\n"
"#include <cstdint>\n\n"
"namespace pela {\n\n"
"extern const std::uint8_t ${NAME}[] = {\n    ${bytes}\n};\n"
"extern const std::size_t ${NAME}_size = sizeof ${NAME};\n\n"
"}  // namespace pela\n")
