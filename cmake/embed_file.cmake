# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=symbol -P embed_file.cmake
# Writes a C++ source holding INPUT's bytes as `const unsigned char NAME[]` and its size as
# `const int NAME_size`, both in namespace pixelune.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  "
       bytes "${bytes}")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT}.\n"
  "namespace pixelune {\n"
  "extern const unsigned char ${NAME}[] = {\n  ${bytes}};\n"
  "extern const int ${NAME}_size = ${size};\n"
  "}  // namespace pixelune\n")
