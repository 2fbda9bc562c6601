# TSens_Config_Form, the sensor configuration dialog.
if(TARGET erm_forms)
  target_sources(erm_forms PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/SensConfig.h ${CMAKE_CURRENT_SOURCE_DIR}/SensConfig.cpp)
endif()
