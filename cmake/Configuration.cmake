# Configuration values of the build. Hosts are never written in the code: they come from
# here into a generated header. The URL values can be overridden at run time by environment
# variables of the same names; an empty backend URL means the app runs without a backend.
set(MELLIWAX_BACKEND_URL "" CACHE STRING "Base URL of the hosted backend (empty: no backend)")
set(MELLIWAX_BACKEND_KEY "" CACHE STRING "Publishable key of the hosted backend")
set(MELLIWAX_SYNC_URL "" CACHE STRING "Endpoint of the sync service")
set(MELLIWAX_WEBSITE_URL "" CACHE STRING "Base URL of the website")
set(MELLIWAX_STATIC_URL "" CACHE STRING "Base URL of the static files (version manifest)")
set(MELLIWAX_DASHBOARD_URL "" CACHE STRING "Base URL of the dashboard (feedback)")
# The database key: a product-word prefix, a key-version tag, a colon and 64 hex digits.
# An installation keeps its key for the life of its data; release builds set their own.
set(MELLIWAX_DB_PASSPHRASE
    "melliwaxlocal-key-v1:3f6c1d2a9b8e7f6051a4c3d2e1f0a9b8c7d6e5f4a3b2c1d0e9f8a7b6c5d4e3f2"
    CACHE STRING "Passphrase of the encrypted local database")

string(LENGTH "${MELLIWAX_DB_PASSPHRASE}" _passphrase_length)
if(NOT _passphrase_length EQUAL 85)
  message(FATAL_ERROR "MELLIWAX_DB_PASSPHRASE must be 85 characters long")
endif()

set(MELLIWAX_APPLICATION_ID "com.quintarc.melliwax")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in ${CMAKE_BINARY_DIR}/generated/build_config.h @ONLY)
