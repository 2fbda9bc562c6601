target_sources(erm_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/LoggerRecords.h ${CMAKE_CURRENT_SOURCE_DIR}/LoggerRecords.cpp)
