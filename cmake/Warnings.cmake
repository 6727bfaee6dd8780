# One warning set for every target of the project; third-party headers come in as
# system includes, so their warnings do not count against us.
add_compile_options(
    -Wall -Wextra -Wshadow
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>)
if(KVX_WERROR)
    set(CMAKE_COMPILE_WARNING_AS_ERROR ON)
endif()
