# Files generated at configure time: the build settings, the Europe/Kyiv rules
# and, for development builds, a throw-away release signing key.

# The one version source is project() in the top CMakeLists.txt; the built-in
# rollback package builds the same sources with an older value.
set(KESTRO_VERSION "${PROJECT_VERSION}" CACHE STRING "program version constant")
set(KESTRO_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
file(MAKE_DIRECTORY "${KESTRO_GENERATED_DIR}")

# Development key: generated once per checkout, never committed. A release
# build passes KESTRO_RELEASE_PUBLIC_KEY and KESTRO_SIGNING_KEY_FILE instead.
if(KESTRO_RELEASE_PUBLIC_KEY STREQUAL "")
  find_program(OPENSSL_PROGRAM openssl REQUIRED)
  set(dev_key "${KESTRO_DEV_KEY_DIR}/release-signing.pem")
  if(NOT EXISTS "${dev_key}")
    file(MAKE_DIRECTORY "${KESTRO_DEV_KEY_DIR}")
    execute_process(COMMAND "${OPENSSL_PROGRAM}" genpkey -algorithm ed25519 -out "${dev_key}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND "${OPENSSL_PROGRAM}" pkey -in "${dev_key}" -pubout -outform DER
                          -out "${KESTRO_GENERATED_DIR}/release-public.der"
                  COMMAND_ERROR_IS_FATAL ANY)
  # An Ed25519 SubjectPublicKeyInfo is a 12-byte prefix and the 32-byte key.
  file(READ "${KESTRO_GENERATED_DIR}/release-public.der" KESTRO_PUBLIC_KEY_HEX HEX OFFSET 12)
  set(KESTRO_SIGNING_KEY_FILE "${dev_key}" CACHE FILEPATH "PEM Ed25519 private key used to sign packages")
else()
  set(KESTRO_PUBLIC_KEY_HEX "${KESTRO_RELEASE_PUBLIC_KEY}")
  set(KESTRO_SIGNING_KEY_FILE "" CACHE FILEPATH "PEM Ed25519 private key used to sign packages")
endif()
string(TOLOWER "${KESTRO_PUBLIC_KEY_HEX}" KESTRO_PUBLIC_KEY_HEX)
string(LENGTH "${KESTRO_PUBLIC_KEY_HEX}" key_length)
if(NOT key_length EQUAL 64 OR NOT KESTRO_PUBLIC_KEY_HEX MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "the release public key must be 64 hexadecimal digits")
endif()

configure_file("${CMAKE_SOURCE_DIR}/src/base/build_config.cpp.in"
               "${KESTRO_GENERATED_DIR}/build_config.cpp" @ONLY)

# The Kyiv rules travel inside the program: the TZif file of the build
# machine's tzdata becomes a byte array, read once at start.
set(KESTRO_TZIF "/usr/share/zoneinfo/Europe/Kyiv" CACHE FILEPATH "TZif file of Europe/Kyiv")
file(READ "${KESTRO_TZIF}" tzif_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," tzif_bytes "${tzif_hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n"
       tzif_bytes "${tzif_bytes}")
file(CONFIGURE OUTPUT "${KESTRO_GENERATED_DIR}/kyiv_tzif.cpp" CONTENT
"// Generated from @KESTRO_TZIF@; do not edit.
#include <cstddef>
#include <cstdint>
namespace kestro {
extern const std::uint8_t kKyivTzif[] = {
@tzif_bytes@};
extern const std::size_t kKyivTzifSize = sizeof kKyivTzif;
}  // namespace kestro
" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KESTRO_TZIF}")
