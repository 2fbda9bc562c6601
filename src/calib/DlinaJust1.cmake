# "Юстировка длины стрелы", two points (window).
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/DlinaJust1.h ${CMAKE_CURRENT_SOURCE_DIR}/DlinaJust1.cpp)
endif()
