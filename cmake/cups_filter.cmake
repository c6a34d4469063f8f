# The CUPS filter for charts, its MIME type and conversion, and the PPDs of picpress's own
# printer stream. CUPS looks for them under its ServerBin and DataDir (pkg-config's
# cups_serverbin and cups_datadir where libcups ships a cups.pc, else cups-config's --serverbin
# and --datadir, as Debian 12's does; /usr/lib/cups and /usr/share/cups): they are
# installed there relative to the prefix, so that the package (prefix /usr) puts them where
# CUPS looks and a staging install keeps them under its own prefix.
find_package(PkgConfig REQUIRED)
pkg_get_variable(PICPRESS_SYSTEM_CUPS_SERVERBIN cups cups_serverbin)
pkg_get_variable(PICPRESS_SYSTEM_CUPS_DATADIR cups cups_datadir)
find_program(PICPRESS_CUPS_CONFIG cups-config)
foreach(kind SERVERBIN DATADIR)
  if(PICPRESS_SYSTEM_CUPS_${kind} STREQUAL "" AND PICPRESS_CUPS_CONFIG)
    string(TOLOWER ${kind} option)
    execute_process(COMMAND ${PICPRESS_CUPS_CONFIG} --${option} OUTPUT_VARIABLE PICPRESS_SYSTEM_CUPS_${kind}
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endforeach()
foreach(kind SERVERBIN DATADIR)
  set(path "${PICPRESS_SYSTEM_CUPS_${kind}}")
  if(path MATCHES "^/usr/(.+)$")
    set(path "${CMAKE_MATCH_1}")
  elseif(path STREQUAL "" AND kind STREQUAL SERVERBIN)
    set(path lib/cups)
  elseif(path STREQUAL "")
    set(path share/cups)
  endif()
  set(PICPRESS_CUPS_${kind} "${path}" CACHE STRING "CUPS's ${kind} directory, relative to the install prefix")
endforeach()
set(PICPRESS_PPD_DIR share/ppd/picpress CACHE STRING "Where the PPDs go, relative to the install prefix")

# The filter finds the picpress installed with it from its own place, never on PATH.
file(RELATIVE_PATH PICPRESS_FILTER_TO_BINDIR /prefix/${PICPRESS_CUPS_SERVERBIN}/filter
     /prefix/${CMAKE_INSTALL_BINDIR})

add_library(picpress_cups_filter_core STATIC ${CMAKE_SOURCE_DIR}/tools/cups_filter/filter_job.cpp)
target_include_directories(picpress_cups_filter_core PUBLIC ${CMAKE_SOURCE_DIR}/tools/cups_filter)
target_link_libraries(picpress_cups_filter_core PUBLIC picpress_core)

add_executable(picpress-cups-filter ${CMAKE_SOURCE_DIR}/tools/cups_filter/filter_main.cpp)
target_link_libraries(picpress-cups-filter PRIVATE picpress_cups_filter_core Cups::Cups)
target_compile_definitions(picpress-cups-filter PRIVATE PICPRESS_FILTER_TO_BINDIR="${PICPRESS_FILTER_TO_BINDIR}")
# Named as CUPS will run it, in a directory of its own beside the programs.
set_target_properties(picpress-cups-filter PROPERTIES OUTPUT_NAME picpress
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/cups-filter)
if(NOT PICPRESS_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_link_options(picpress-cups-filter PRIVATE -Wl,--as-needed)
endif()

# One PPD per printer, from one template: the LQ has a single resolution and no choice of it.
set(PICPRESS_RESOLUTION_CHOICE "
*OpenUI *PicpressResolution/Resolution: PickOne
*OrderDependency: 20 AnySetup *PicpressResolution
*DefaultPicpressResolution: HiRes
*PicpressResolution HiRes/HiRes: \"\"
*PicpressResolution LoRes/LoRes: \"\"
*CloseUI: *PicpressResolution
")
foreach(model laserjet fx lq)
  if(model STREQUAL laserjet)
    set(PICPRESS_MANUFACTURER HP)
    set(PICPRESS_PRODUCT LaserJet)
    set(PICPRESS_NICKNAME "LaserJet PCL (picpress)")
    set(PICPRESS_PCFILENAME PPLJ.PPD)
  elseif(model STREQUAL fx)
    set(PICPRESS_MANUFACTURER Epson)
    set(PICPRESS_PRODUCT FX)
    set(PICPRESS_NICKNAME "Epson FX (picpress)")
    set(PICPRESS_PCFILENAME PPFX.PPD)
  else()
    set(PICPRESS_MANUFACTURER Epson)
    set(PICPRESS_PRODUCT LQ)
    set(PICPRESS_NICKNAME "Epson LQ (picpress)")
    set(PICPRESS_PCFILENAME PPLQ.PPD)
  endif()
  set(PICPRESS_PRINTER ${model})
  # A model name may not hold parentheses; the nickname is the name lpinfo and dialogs show.
  string(REPLACE " (picpress)" " for picpress" PICPRESS_MODELNAME "${PICPRESS_NICKNAME}")
  if(model STREQUAL lq)
    set(PICPRESS_RESOLUTION_UI "")
  else()
    set(PICPRESS_RESOLUTION_UI "${PICPRESS_RESOLUTION_CHOICE}")
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/packaging/cups/picpress.ppd.in ${CMAKE_BINARY_DIR}/ppd/picpress-${model}.ppd @ONLY)
  list(APPEND PICPRESS_PPDS ${CMAKE_BINARY_DIR}/ppd/picpress-${model}.ppd)
endforeach()

install(TARGETS picpress-cups-filter RUNTIME DESTINATION ${PICPRESS_CUPS_SERVERBIN}/filter)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/cups/picpress.types ${CMAKE_SOURCE_DIR}/packaging/cups/picpress.convs
        DESTINATION ${PICPRESS_CUPS_DATADIR}/mime)
install(FILES ${PICPRESS_PPDS} DESTINATION ${PICPRESS_PPD_DIR})

target_link_libraries(picpress_tests PRIVATE picpress_cups_filter_core)
target_compile_definitions(picpress_tests PRIVATE
  PICPRESS_CUPS_FILTER_BINARY="$<TARGET_FILE:picpress-cups-filter>"
  PICPRESS_BUILD_DIR="${CMAKE_BINARY_DIR}"
  PICPRESS_CMAKE_COMMAND="${CMAKE_COMMAND}"
  PICPRESS_SYSTEM_CUPS_SERVERBIN="${PICPRESS_SYSTEM_CUPS_SERVERBIN}"
  PICPRESS_SYSTEM_CUPS_DATADIR="${PICPRESS_SYSTEM_CUPS_DATADIR}"
  PICPRESS_CUPS_SERVERBIN="${PICPRESS_CUPS_SERVERBIN}"
  PICPRESS_CUPS_DATADIR="${PICPRESS_CUPS_DATADIR}"
  PICPRESS_PPD_DIR="${PICPRESS_PPD_DIR}")
add_dependencies(picpress_tests picpress-cups-filter)
