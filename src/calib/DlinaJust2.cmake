# "Юстировка длины стрелы" for telescoping modes (window).
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/DlinaJust2.h ${CMAKE_CURRENT_SOURCE_DIR}/DlinaJust2.cpp)
endif()
