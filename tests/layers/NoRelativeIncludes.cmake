# Fails when a source of the project includes a file through a path that climbs out of its folder
# ("../" anywhere in a quoted or angled include), which would get round the layers' include paths.
file(GLOB_RECURSE sources RELATIVE ${ROOT}
    ${ROOT}/document/*.h ${ROOT}/document/*.cpp
    ${ROOT}/framework/*.h ${ROOT}/framework/*.cpp
    ${ROOT}/memo/*.h ${ROOT}/memo/*.cpp
    ${ROOT}/app/*.h ${ROOT}/app/*.cpp
    ${ROOT}/join/*.h ${ROOT}/join/*.cpp
    ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp
    ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp)
set(offenders "")
foreach(source IN LISTS sources)
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    foreach(line IN LISTS lines)
        string(APPEND offenders "\n  ${source}: ${line}")
    endforeach()
endforeach()
if(offenders)
    message(FATAL_ERROR "Includes that climb out of their folder:${offenders}")
endif()
message(STATUS "No include climbs out of its folder")
