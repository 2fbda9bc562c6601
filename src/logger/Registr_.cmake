# The logger's windows: the report window (TRegistr_Form) with its printout, and the identification
# dialog (TRegInfo_Form).
if(TARGET erm_forms)
  find_package(Qt6 REQUIRED COMPONENTS PrintSupport GLOBAL)  # erm_forms is linked at the top level
  target_link_libraries(erm_forms PUBLIC Qt6::PrintSupport)
  target_sources(erm_forms PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/LoggerForms.h
    ${CMAKE_CURRENT_SOURCE_DIR}/Registr_.h ${CMAKE_CURRENT_SOURCE_DIR}/Registr_.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ReportPrinter.h ${CMAKE_CURRENT_SOURCE_DIR}/ReportPrinter.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/RegistrInfo_.h ${CMAKE_CURRENT_SOURCE_DIR}/RegistrInfo_.cpp)
endif()
