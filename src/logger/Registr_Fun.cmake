# Reading the logger (tags, statistics, protocols, identity), its reports, its initialisation and files.
target_sources(erm_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/Registr_Fun.h ${CMAKE_CURRENT_SOURCE_DIR}/Registr_Fun.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LoggerReports.h ${CMAKE_CURRENT_SOURCE_DIR}/LoggerReports.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/LoggerInit.h ${CMAKE_CURRENT_SOURCE_DIR}/LoggerInit.cpp)
