# The library as a package: the public headers, the archives and a package
# config, so that another CMake project finds it with find_package(corvana)
# and links the one target corvana::corvana. Internal headers stay in the tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(corvana_libraries corvana_pc corvana_host corvana_screen_state corvana_console corvana_window
    corvana_dialog corvana_field corvana_menu corvana_screen_setup corvana_install)

# One header a subsystem, and those a program needs to run itself headless.
set(corvana_public_headers
    pc/pc.h pc/machine.h host/host_main.h pc/headless_front_end.h pc/key_notation.h
    screen/screen_state.h screen/screen_setup.h console/console.h window/window.h
    dialog/dialog.h field/field.h menu/menu.h install/install.h)

# Laid out as in the tree, under include/corvana, so that the headers' own
# includes ("pc/pc.h") and a program's read the same built or installed.
set(corvana_include_dir ${CMAKE_INSTALL_INCLUDEDIR}/corvana)
foreach(library corvana ${corvana_libraries})
  target_include_directories(${library} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                             $<INSTALL_INTERFACE:${corvana_include_dir}>)
endforeach()
foreach(header ${corvana_public_headers})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${corvana_include_dir}/${folder})
endforeach()

set(corvana_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/corvana)
install(TARGETS corvana ${corvana_libraries} EXPORT corvanaTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT corvanaTargets NAMESPACE corvana:: DESTINATION ${corvana_config_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/corvanaConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/corvanaConfig.cmake
                              INSTALL_DESTINATION ${corvana_config_dir})
# Before 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/corvanaConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/corvanaConfig.cmake
              ${PROJECT_BINARY_DIR}/corvanaConfigVersion.cmake
        DESTINATION ${corvana_config_dir})
