# cmake -DURL=<address> -P CheckServerUrl.cmake: fails as the configure step would.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ServerUrls.cmake)
lumetra_check_server_url(LUMETRA_API_URL_PRODUCTION "${URL}")
