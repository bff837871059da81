# Peer libraries from Debian, used only by tests and benchmarks, never by the
# product.  Defines peer::sisl and peer::occt when found, and the variables
# ZT_HAVE_SISL / ZT_HAVE_OCCT.
find_path(SISL_INCLUDE_DIR sisl.h)
find_library(SISL_LIBRARY NAMES sisl)
if(SISL_INCLUDE_DIR AND SISL_LIBRARY)
  set(ZT_HAVE_SISL ON)
  add_library(peer::sisl INTERFACE IMPORTED)
  set_target_properties(peer::sisl PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${SISL_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${SISL_LIBRARY};m")
else()
  set(ZT_HAVE_SISL OFF)
endif()

find_path(OCCT_INCLUDE_DIR Standard.hxx PATH_SUFFIXES opencascade)
set(ZT_OCCT_LIBS TKernel TKMath TKG2d TKG3d TKGeomBase TKGeomAlgo TKBRep
    TKTopAlgo TKPrim TKMesh TKShHealing TKBO TKBool TKIGES TKXSBase TKSTL TKOffset TKFillet)
set(ZT_OCCT_FOUND ON)
set(ZT_OCCT_PATHS)
foreach(lib ${ZT_OCCT_LIBS})
  find_library(OCCT_${lib} NAMES ${lib})
  if(OCCT_${lib})
    list(APPEND ZT_OCCT_PATHS ${OCCT_${lib}})
  else()
    set(ZT_OCCT_FOUND OFF)
  endif()
endforeach()
if(OCCT_INCLUDE_DIR AND ZT_OCCT_FOUND)
  set(ZT_HAVE_OCCT ON)
  add_library(peer::occt INTERFACE IMPORTED)
  set_target_properties(peer::occt PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${OCCT_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${ZT_OCCT_PATHS}")
else()
  set(ZT_HAVE_OCCT OFF)
endif()

# lib3ds 1.3: a second reader and writer of 3D Studio files.
find_path(LIB3DS_INCLUDE_DIR lib3ds/file.h)
find_library(LIB3DS_LIBRARY NAMES 3ds)
if(LIB3DS_INCLUDE_DIR AND LIB3DS_LIBRARY)
  set(ZT_HAVE_LIB3DS ON)
  add_library(peer::lib3ds INTERFACE IMPORTED)
  set_target_properties(peer::lib3ds PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${LIB3DS_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${LIB3DS_LIBRARY};m")
else()
  set(ZT_HAVE_LIB3DS OFF)
endif()
