# The pinned WebView2 SDK for the Windows shell, restored by scripts/fetch-webview2-sdk.sh (`make windows`)
# into build-deps/nuget/; the version is pinned once, in packaging/windows/webview2-sdk/webview2-sdk.csproj.
#   webview2_headers     the header (and the one-header shim MinGW-w64 needs)
#   WEBVIEW2_LOADER_LIB  the loader's import library, which MinGW-w64's linker reads as it is
#   WEBVIEW2_LOADER_DLL  the loader, shipped beside the program
file(READ ${CMAKE_SOURCE_DIR}/packaging/windows/webview2-sdk/webview2-sdk.csproj _csproj)
if(NOT _csproj MATCHES "\"Microsoft.Web.WebView2\" Version=\"\\[([0-9.]+)\\]\"")
  message(FATAL_ERROR "webview2-sdk.csproj pins no version of Microsoft.Web.WebView2")
endif()
set(WEBVIEW2_SDK_VERSION ${CMAKE_MATCH_1})
set(_sdk ${CMAKE_SOURCE_DIR}/build-deps/nuget/microsoft.web.webview2/${WEBVIEW2_SDK_VERSION}/build/native)
if(NOT EXISTS ${_sdk}/include/WebView2.h)
  message(FATAL_ERROR "the WebView2 SDK ${WEBVIEW2_SDK_VERSION} is not restored: run scripts/fetch-webview2-sdk.sh")
endif()
# The runtime version the SDK was made for, which the environment asks the runtime to offer.
file(STRINGS ${_sdk}/include/WebView2EnvironmentOptions.h _target REGEX "define CORE_WEBVIEW_TARGET_PRODUCT_VERSION")
string(REGEX MATCH "[0-9]+\\.[0-9.]+" _target_version "${_target}")

add_library(webview2_headers INTERFACE)
target_include_directories(webview2_headers SYSTEM INTERFACE ${_sdk}/include ${CMAKE_SOURCE_DIR}/host/shell/windows/sdk-shim)
target_compile_definitions(webview2_headers INTERFACE "TALVO_WEBVIEW2_TARGET_VERSION=L\"${_target_version}\"")
set(WEBVIEW2_LOADER_LIB ${_sdk}/x64/WebView2Loader.dll.lib)
set(WEBVIEW2_LOADER_DLL ${_sdk}/x64/WebView2Loader.dll)
