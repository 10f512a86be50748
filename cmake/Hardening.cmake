# Hardening as Debian builds its packages (dpkg-buildflags with hardening=+all):
# stack protector, _FORTIFY_SOURCE, format warnings, control-flow protection, full RELRO with
# BIND_NOW, and a position-independent executable. Only the optimised build types
# get it: _FORTIFY_SOURCE does nothing without the optimiser, and glibc warns.
option(VEMOLARINTA_HARDEN "Harden the optimised builds as Debian hardens its packages" ON)
if(NOT VEMOLARINTA_HARDEN)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
add_compile_options("$<${optimised}:-fstack-protector-strong>" -Wformat-security)
add_link_options("$<${optimised}:-Wl,-z,relro,-z,now>")

# The flags given by a packager (dpkg-buildflags puts -D_FORTIFY_SOURCE=2 in
# CPPFLAGS) win; otherwise -U first, so a compiler's own default is not redefined.
# Under the sanitizers it stays off: the checked copies hide faults from them.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}" MATCHES "_FORTIFY_SOURCE"
   AND NOT VEMOLARINTA_SANITIZE)
  add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE>" "$<${optimised}:-D_FORTIFY_SOURCE=2>")
endif()

# Intel CET on x86; other processors have no such flag.
check_cxx_compiler_flag(-fcf-protection have_cf_protection)
if(have_cf_protection)
  add_compile_options("$<${optimised}:-fcf-protection>")
endif()
