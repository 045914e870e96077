# Phone numbers are read, checked and written in E.164 by Google's libphonenumber (Debian:
# libphonenumber-dev, which ships neither a pkg-config file nor a CMake package). Its numbers
# are protobuf messages: protobuf is named too, for the linkers that do not follow a library's
# own dependencies (lld, with UBSan's type checks).
find_library(PHONENUMBER_LIBRARY NAMES phonenumber REQUIRED)
find_path(PHONENUMBER_INCLUDE_DIR phonenumbers/phonenumberutil.h REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PROTOBUF REQUIRED IMPORTED_TARGET protobuf)
add_library(kv_phonenumber INTERFACE IMPORTED)
target_link_libraries(kv_phonenumber INTERFACE ${PHONENUMBER_LIBRARY} PkgConfig::PROTOBUF)
target_include_directories(kv_phonenumber SYSTEM INTERFACE ${PHONENUMBER_INCLUDE_DIR})
